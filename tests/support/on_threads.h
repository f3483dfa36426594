#pragma once

#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace affinity {

namespace testing_support {

// Runs `body(t)` for t = 0 .. count - 1, each on a thread of its own, all at
// once; gives what each threw (an exception's what()), "" for a thread that
// threw nothing.
inline std::vector<std::string> on_threads(int count, const std::function<void(int t)>& body) {
  std::vector<std::string> failures(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      try {
        body(t);
      } catch (const std::exception& e) {
        failures[static_cast<std::size_t>(t)] = e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return failures;
}

}  // namespace testing_support

}  // namespace affinity
