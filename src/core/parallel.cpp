#include "core/parallel.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace morva {

void parallel_for(arma::uword count, unsigned workers,
                  const std::function<void(arma::uword, unsigned)>& body) {
  std::atomic<arma::uword> next{0};
  std::atomic<bool> stopped{false};
  std::mutex failure_lock;
  std::exception_ptr failure;

  const auto work = [&](unsigned worker) {
    try {
      for (arma::uword item = next++; item < count && !stopped; item = next++) body(item, worker);
    } catch (...) {
      stopped = true;
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };

  std::vector<std::thread> threads;
  for (unsigned worker = 1; worker < workers && worker < count; ++worker) {
    try {
      threads.emplace_back(work, worker);
    } catch (const std::system_error&) {
      break;
    }
  }
  work(0);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace morva
