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

# Evaluates each case's quoted call (case[[1]], in `env`) from a fixed seed and checks that R
# refuses it before anything is drawn: an R error, not one from C++, whose message matches the
# pattern case[[2]], with the random stream where it was.
expect_refused_before_drawing <- function(cases, env = parent.frame()) {
  for (case in cases) {
    set.seed(42)
    before <- get(".Random.seed", envir = globalenv())
    label <- deparse1(case[[1]])
    err <- tryCatch(eval(case[[1]], env), error = function(e) e)
    expect_s3_class(err, "error")
    expect_match(conditionMessage(err), case[[2]], label = label)
    expect_false(inherits(err, "C++Error"), label = label)
    expect_identical(get(".Random.seed", envir = globalenv()), before, label = label)
  }
}
