# Runs each case's call of `routine` (its `args`) from `seed` and checks the condition's class
# vector, its exact message and the random stream it leaves: `after` when given, else the state
# after `draws` uniform draws.
expect_failures <- function(routine, cases, seed) {
  for (case in cases) {
    got <- run_from_seed(seed, do.call(routine, case$args))
    expect_identical(class(got$value), c(case$class, "C++Error", "error", "condition"))
    expect_identical(conditionMessage(got$value), case$message)
    after <- if (is.null(case$after)) seed_after(seed, case$draws) else case$after
    expect_identical(got$seed, after)
  }
}
