// The test extension's entry point run on several threads at once, as when the worker connections of a
// database load it as an automatic extension: its stored routine table and its entry count must stay safe
// (the ThreadSanitizer run reports the entry point's own accesses; here no engine mutex orders the calls).
#include <gtest/gtest.h>

#include <sqlite3ext.h>

#include <dlfcn.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

int CreateFunction(sqlite3 *, const char *, int, int, void *, void (*)(sqlite3_context *, int, sqlite3_value **),
                   void (*)(sqlite3_context *, int, sqlite3_value **), void (*)(sqlite3_context *)) {
  return SQLITE_OK;
}

} // namespace

TEST(TestExtension, EntryPointRunsOnManyThreadsAtOnce) {
  void *Module = dlopen(TM_TEST_EXTENSION_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(Module, nullptr) << dlerror();
  using TInit = int (*)(sqlite3 *, char **, const sqlite3_api_routines *);
  using TCount = int (*)();
  auto Init = reinterpret_cast<TInit>(dlsym(Module, "sqlite3_tmtestext_init"));
  auto Count = reinterpret_cast<TCount>(dlsym(Module, "tm_test_ext_entry_count"));
  ASSERT_NE(Init, nullptr);
  ASSERT_NE(Count, nullptr);
  sqlite3_api_routines Routines{};
  Routines.create_function = CreateFunction;
  const int Before = Count();
  constexpr int Threads = 4;
  std::latch Start(Threads);
  std::vector<int> Results(Threads, -1);
  std::vector<std::thread> Loaders;
  for (int I = 0; I < Threads; ++I)
    Loaders.emplace_back([&, I] {
      Start.arrive_and_wait();
      char *Error = nullptr;
      Results[static_cast<size_t>(I)] = Init(nullptr, &Error, &Routines);
    });
  for (std::thread &Loader : Loaders)
    Loader.join();
  EXPECT_EQ(Results, std::vector<int>(Threads, SQLITE_OK));
  EXPECT_EQ(Count(), Before + Threads);
  dlclose(Module);
}
