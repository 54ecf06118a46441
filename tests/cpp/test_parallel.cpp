// Surrogates shared among threads: the work of each is that of the calling thread alone, so the
// results and the draws are those of one thread, and a failure anywhere ends the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "registered/registered_routines.h"
#include "scripted_host.h"

namespace {

bool same(const arma::vec& a, const arma::vec& b) {
  return a.n_elem == b.n_elem && std::equal(a.begin(), a.end(), b.begin());
}

// draw_then_make with draws that draw nothing, for the tests of the threads alone.
void make_items(arma::uword count, unsigned threads,
                const std::function<void(arma::uword, unsigned, morva::host&)>& make,
                arma::uword draws_per_item = 1) {
  scripted_host caller;
  morva::draw_then_make(
      count, draws_per_item, threads, caller, [](double*) {},
      [&](arma::uword item, const double*, unsigned worker, morva::host& rng) {
        make(item, worker, rng);
      });
}

TEST(Parallel, EveryItemIsMadeOnceAndAFailureReachesTheCaller) {
  for (unsigned threads : {1u, 2u, 5u}) {
    std::vector<std::atomic<int>> made(500);
    make_items(made.size(), threads, [&](arma::uword item, unsigned worker, morva::host&) {
      EXPECT_LT(worker, threads);
      ++made[item];
    });
    EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](const auto& m) { return m == 1; }));

    std::atomic<arma::uword> taken{0};
    EXPECT_THROW(make_items(100000, threads,
                            [&](arma::uword item, unsigned, morva::host&) {
                              ++taken;
                              if (item == 3) throw std::runtime_error("item 3");
                            }),
                 std::runtime_error);
    EXPECT_LT(taken.load(), 100000u);
  }
  make_items(0, 3, [](arma::uword, unsigned, morva::host&) { ADD_FAILURE() << "no items"; });
}

// An item that takes long holds up no other: with three slots of draws (each item's draws half a
// mebibyte of doubles), item 0 waits for item 2, which a batch of two would keep from being drawn.
TEST(Parallel, AThreadThatFinishesGoesOnWhileAnotherIsStillAtWork) {
  EXPECT_EQ(morva::draw_slots(100, arma::uword(1) << 19, 2), 3u);
  EXPECT_EQ(morva::draw_slots(100, 1000, 2), 100u);
  EXPECT_EQ(morva::draw_slots(100, 1000, 1), 1u);
  std::atomic<bool> second_made{false};
  std::atomic<bool> waited_in_vain{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  make_items(
      6, 2,
      [&](arma::uword item, unsigned, morva::host&) {
        if (item == 2) second_made = true;
        if (item != 0) return;
        while (!second_made && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        waited_in_vain = !second_made;
      },
      arma::uword(1) << 19);
  EXPECT_FALSE(waited_in_vain.load());
}

// While only the other threads are at work, the calling thread keeps looking for interrupts: one
// ends the whole at once (the others at their next check), not after the slowest item.
TEST(Parallel, TheCallingThreadLooksForInterruptsWhileTheOthersWork) {
  scripted_host caller;
  caller.interrupt_after(2);  // the checks before the two draws pass
  std::atomic<bool> other_busy{false};
  std::atomic<bool> other_finished{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  EXPECT_THROW(morva::draw_then_make(
                   2, 1, 2, caller, [](double*) {},
                   [&](arma::uword, const double*, unsigned worker, morva::host& rng) {
                     if (worker == 0) {
                       while (!other_busy && std::chrono::steady_clock::now() < deadline)
                         std::this_thread::yield();
                       return;
                     }
                     other_busy = true;
                     while (std::chrono::steady_clock::now() < deadline) rng.check_interrupt();
                     other_finished = true;
                   }),
               host_interrupt);
  EXPECT_FALSE(other_finished.load());
  EXPECT_LT(std::chrono::steady_clock::now(), deadline);
}

// An item drawn while another thread waits for one is left to it: the calling thread, busy with
// its own work until items 0 to 2 are made, then draws item 3 for the waiting thread, where
// making it itself would leave that thread idle for the whole item.
TEST(Parallel, AnItemDrawnForAWaitingThreadIsLeftToIt) {
  scripted_host caller;
  std::atomic<int> made{0};
  std::vector<unsigned> maker(4, 99);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  morva::draw_then_make(
      4, arma::uword(1) << 19, 2, caller, [](double*) {},
      [&](arma::uword item, const double*, unsigned worker, morva::host&) {
        maker[item] = worker;
        ++made;
      },
      [&](morva::host&) {
        while (made < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        // Time for the other thread to go back to waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      });
  EXPECT_EQ(maker, (std::vector<unsigned>{1, 1, 1, 1}));
}

struct calling_thread_failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What reaches the caller when threads fail: the calling thread's exception wins (only it can
// carry the host's interrupt, which must reach R), a thread that fails while the others are still
// being started stops them all the same, and a worker_host's check ends the item a thread is in
// the middle of, so that none runs on after the failure.
TEST(Parallel, TheCallingThreadsExceptionWinsAndStopsEveryThreadAtItsNextCheck) {
  const auto at_most_seconds = [](double seconds) {
    return std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  };

  // The others are in the middle of items that would run for a minute, checking as they go.
  std::atomic<unsigned> busy{0};
  std::atomic<unsigned> finished{0};
  const auto deadline = at_most_seconds(60);
  EXPECT_THROW(make_items(4, 4,
                          [&](arma::uword, unsigned worker, morva::host& rng) {
                            if (worker == 0) {
                              while (busy < 3 && std::chrono::steady_clock::now() < deadline)
                                std::this_thread::yield();
                              throw calling_thread_failure("interrupt");
                            }
                            ++busy;
                            while (std::chrono::steady_clock::now() < deadline)
                              rng.check_interrupt();
                            ++finished;
                          }),
               calling_thread_failure);
  EXPECT_EQ(finished.load(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now(), deadline);

  // Another thread fails first, once the calling thread is at work; the calling thread's later
  // exception is still the one rethrown.
  for (unsigned threads : {2u, 8u}) {
    std::atomic<bool> calling_started{false};
    std::atomic<bool> other_failed{false};
    const auto wait = at_most_seconds(10);
    const auto until = [&](const std::atomic<bool>& flag) {
      while (!flag && std::chrono::steady_clock::now() < wait) std::this_thread::yield();
    };
    EXPECT_THROW(make_items(threads, threads,
                            [&](arma::uword, unsigned worker, morva::host&) {
                              if (worker != 0) {
                                until(calling_started);
                                other_failed = true;
                                throw std::logic_error("other");
                              }
                              calling_started = true;
                              until(other_failed);
                              throw calling_thread_failure("interrupt");
                            }),
                 calling_thread_failure)
        << threads;
  }

  // The first item fails, most likely before the last threads are started: all are joined (a
  // thread left running would end the process) and the failure comes back.
  for (int round = 0; round < 20; ++round) {
    EXPECT_THROW(make_items(1000, 8,
                            [&](arma::uword item, unsigned, morva::host& rng) {
                              if (item == 0) throw std::logic_error("first");
                              rng.check_interrupt();
                            }),
                 std::logic_error);
  }
  // Outside draw_then_make, and after one, a worker_host's check lets work go on.
  const scripted_host caller;
  morva::worker_host quiet(caller);
  quiet.check_interrupt();
}

// Continuous columns take the shared path, columns with ties the one-at-a-time path: either way
// the results and the draws are those of one thread. 300 surrogates of short series span batches.
TEST(Parallel, MatrixSurrogatesOnManyThreadsEqualThoseOnOne) {
  std::mt19937 gen(5501);
  std::normal_distribution<double> normal;
  for (int c = 0; c < 24; ++c) {
    const arma::uword t = 3 + c % 7 + (c % 4 == 0 ? 60 : 0);
    const arma::uword k = 1 + c % 4;
    arma::mat X(t, k);
    for (double& e : X) e = normal(gen);
    if (c % 3 == 2) X(0, k - 1) = X(t - 1, k - 1);
    const int max_lag = std::min<int>(c % 4 - 1, static_cast<int>(t) - 2);
    const int n_surr = c % 5 == 0 ? 300 : 1 + c % 9;
    const std::vector<double> u = uniform_draws(gen, 40000);

    scripted_host one(u);
    const morva::xi_matrix_result want = morva::xi_matrix_maxstat(X, max_lag, n_surr, 8, one);
    for (unsigned threads : {2u, 3u}) {
      scripted_host many(u);
      many.allow_threads(threads);
      const morva::xi_matrix_result got = morva::xi_matrix_maxstat(X, max_lag, n_surr, 8, many);
      SCOPED_TRACE(testing::Message() << "case " << c << ", " << threads << " threads");
      EXPECT_TRUE(same(got.max_dist_lag0, want.max_dist_lag0));
      EXPECT_TRUE(same(got.max_dist_lagged, want.max_dist_lagged));
      EXPECT_TRUE(std::equal(got.xi_emp.begin(), got.xi_emp.end(), want.xi_emp.begin()));
      EXPECT_EQ(many.used(), one.used());
    }
  }
}

// The calling thread alone draws and checks for interrupts: an interrupt while it draws a batch's
// phases ends the computation there.
TEST(Parallel, AnInterruptWhileDrawingPhasesEndsTheComputation) {
  std::mt19937 gen(5503);
  std::normal_distribution<double> normal;
  arma::mat X(40, 3);
  for (double& e : X) e = normal(gen);
  const std::vector<double> u = uniform_draws(gen, 40000);
  scripted_host whole(u);
  morva::xi_matrix_maxstat(X, -1, 0, 8, whole);
  for (std::size_t drawn : {0u, 1u, 7u}) {
    scripted_host rng(u);
    rng.allow_threads(2);
    rng.interrupt_after(whole.checks() + drawn);
    EXPECT_THROW(morva::xi_matrix_maxstat(X, -1, 10, 8, rng), host_interrupt);
    EXPECT_EQ(rng.used(), drawn * 19) << drawn;
  }
}

}  // namespace
