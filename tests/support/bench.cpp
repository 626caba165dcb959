#include "tests/support/bench.h"

namespace test_support {

Bench::Bench(control::Model model)
    : platform{screen, keys, clock, ports, command_interpreter, launcher, printer},
      programmer(platform, model) {}

}  // namespace test_support
