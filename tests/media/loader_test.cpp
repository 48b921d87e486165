/*
 * Tests TFFLoader, which loads sets of media libraries from a library folder or through the system
 * search, resolves their entry points into the ff tables, installs a log callback and manages a
 * codec mutex. TempLibFolder builds a throwaway lib/ folder holding links to the system libraries
 * or files that replace them. LoaderTest resets the shared loader before and after each test and
 * records logger messages under a mutex. The tests cover file names, loading from links or through
 * the search, failures that leave every library unloaded, repeated loads, log routing, the codec
 * lock manager's answers and messages, and the floating-point environment saver.
 */
#include "media/loader/ff_loader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "media/ffmpeg/codec_lock.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "media/ffmpeg/fp_env.h"
#include "media/log/ff_logger.h"
#include "platform/dispatch.h"
#include "platform/event.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The links point here, so LinkSystemLibraries depends on the system libraries being in this
// folder.
const char* const kSystemLibraryFolder = "/usr/lib/x86_64-linux-gnu";
const TLibrary kFFmpegLibraries[] = {avCodec, avDevice, avFilter, avFormat, avUtil, swScale, swResample};

// A temporary application folder with an empty lib/ folder in it.
class TempLibFolder {
 public:
  TempLibFolder() {
    // The process id and a per-process counter give each instance its own folder, even when one
    // test makes several, as the loop in the encoder test does.
    root_ = fs::temp_directory_path() / ("vask-loader-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(Lib());
  }
  ~TempLibFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TempLibFolder(const TempLibFolder&) = delete;
  TempLibFolder& operator=(const TempLibFolder&) = delete;

  fs::path Lib() const { return root_ / "lib"; }

  // Links every media library of the system into lib/.
  void LinkSystemLibraries() const {
    for (TLibrary lib : kFFmpegLibraries) {
      const std::string name = TFFLoader::BuiltFileName(lib);
      // Symbolic links rather than copies keep the folder cheap to build; Put and PutText remove a
      // link before replacing it.
      fs::create_symlink(fs::path(kSystemLibraryFolder) / name, Lib() / name);
    }
  }

  void Put(const std::string& name, const fs::path& source) const {
    // copy_file without options fails when the target exists, and a link may already be there.
    fs::remove(Lib() / name);
    fs::copy_file(source, Lib() / name);
  }

  void PutText(const std::string& name, const std::string& text) const {
    fs::remove(Lib() / name);
    std::ofstream(Lib() / name) << text;
  }

 private:
  static inline int counter_ = 0;
  fs::path root_;
};

// Every test starts and ends with nothing loaded and a logger that records
// what it is told (on the main thread, where the tests run).
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_ = std::make_unique<TFFLogger>();
    // The messages vector is guarded by lock_ because the callback may be called from threads
    // other than the test's.
    logger_->SetOnLog([this](const void*, uint32_t, TLogLevel level, const std::string& text) {
      std::lock_guard guard(lock_);
      messages_.push_back({level, text});
    });
    // The loader is shared by every test, so its names, path, loaded modules and logger setting
    // are reset before each one.
    ResetLoader();
  }

  void TearDown() override {
    // Leave the library level where a new process starts it.
    if (loader_.Loaded(avUtil)) {
      logger_->SetLogLevel(llDebug);
      logger_->SetLogLevel(llInfo);
    }
    ResetLoader();
    logger_.reset();
  }

  void ResetLoader() {
    loader_.Unload(AllLibraries);
    // Clears any name a test set, as AMissingLibraryLeavesTheWholeSetUnloaded does for avFormat.
    for (int i = 0; i < kLibraryCount; ++i) loader_.SetLibraryName(static_cast<TLibrary>(i), "");
    loader_.SetLibraryPath("");
    loader_.SetInstallLogger(true);
  }

  void ExpectNothingLoaded() {
    for (int i = 0; i < kLibraryCount; ++i) EXPECT_FALSE(loader_.Loaded(static_cast<TLibrary>(i))) << i;
    // Beyond the Loaded flags, entry points from several tables must be null again after a failed
    // load or an unload.
    EXPECT_EQ(ff::avcodec.avcodec_open2, nullptr);
    EXPECT_EQ(ff::avutil.av_log_set_callback, nullptr);
    EXPECT_EQ(ff::avformat.avformat_open_input, nullptr);
    EXPECT_EQ(ff::myutil.snprintf, nullptr);
  }

  std::vector<std::string> TakeMessages() {
    std::lock_guard guard(lock_);
    std::vector<std::string> texts;
    for (const auto& m : messages_) texts.push_back(m.second);
    messages_.clear();
    return texts;
  }

  TFFLoader& loader_ = FFLoaderInstance();
  std::unique_ptr<TFFLogger> logger_;
  std::mutex lock_;
  std::vector<std::pair<TLogLevel, std::string>> messages_;  // guarded by lock_
};

// rfind from position 0 can only match at the start of the text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(LoaderTest, FileNamesCarryTheMajorVersionOfTheHeaders) {
  const struct {
    TLibrary lib;
    const char* fileName;
  } kCases[] = {{avCodec, "libavcodec.so.59"},  {avDevice, "libavdevice.so.59"}, {avFilter, "libavfilter.so.8"},
                {avFormat, "libavformat.so.59"}, {avUtil, "libavutil.so.57"},     {swScale, "libswscale.so.6"},
                {swResample, "libswresample.so.4"}, {myUtil, "libc.so.6"}};
  for (const auto& c : kCases) EXPECT_EQ(TFFLoader::BuiltFileName(c.lib), c.fileName);
}

TEST_F(LoaderTest, LoadsTheEncoderSetFromLinksInLibOrThroughTheSystemSearch) {
  // Runs once with links in lib/ and once with an empty lib/, where loading must go through the
  // system search.
  for (const bool linked : {true, false}) {
    TempLibFolder folder;
    if (linked) folder.LinkSystemLibraries();
    std::string error;
    ASSERT_TRUE(LoadAVLib(folder.Lib().string(), EncoderLibraries, error)) << error;
    EXPECT_TRUE(loader_.Loaded(EncoderLibraries));
    // The loaded libraries' major versions must equal those of the headers this test was built
    // with.
    EXPECT_EQ(AV_VERSION_MAJOR(ff::avutil.avutil_version()), LIBAVUTIL_VERSION_MAJOR);
    EXPECT_EQ(AV_VERSION_MAJOR(ff::avcodec.avcodec_version()), LIBAVCODEC_VERSION_MAJOR);
    EXPECT_NE(ff::avcodec.avcodec_find_decoder_by_name("h264"), nullptr);
    // Devices were registered after loading.
    EXPECT_NE(ff::avformat.av_find_input_format("lavfi"), nullptr);
    char text[16];
    // snprintf comes from the C library, resolved into ff::myutil as part of the set.
    ff::myutil.snprintf(text, sizeof text, "%d-%s", 42, "ok");
    EXPECT_STREQ(text, "42-ok");
    loader_.Unload(EncoderLibraries);
    ExpectNothingLoaded();
  }
}

TEST_F(LoaderTest, AFilePresentInLibIsTheOneLoaded) {
  TempLibFolder folder;
  folder.LinkSystemLibraries();
  // A text file under a real library's name makes the load fail, which shows the file in lib/ is
  // taken before the system's.
  folder.PutText("libswscale.so.6", "not a shared object");
  loader_.SetLibraryPath(folder.Lib().string());
  EXPECT_FALSE(loader_.Load(EncoderLibraries));
  const std::string expected = "Load library " + (folder.Lib() / "libswscale.so.6").string() + " error: ";
  EXPECT_TRUE(StartsWith(loader_.LastErrMsg(), expected)) << loader_.LastErrMsg();
  EXPECT_GT(loader_.LastErrMsg().size(), expected.size());  // the system's reason follows
  ExpectNothingLoaded();
}

TEST_F(LoaderTest, TheCLibraryIgnoresTheLibraryFolder) {
  TempLibFolder folder;
  // myUtil still loads although an unloadable libc.so.6 sits in the folder.
  folder.PutText("libc.so.6", "not a shared object");
  loader_.SetLibraryPath(folder.Lib().string());
  EXPECT_TRUE(loader_.Load(myUtil)) << loader_.LastErrMsg();
}

TEST_F(LoaderTest, AMissingLibraryLeavesTheWholeSetUnloaded) {
  TempLibFolder folder;
  folder.LinkSystemLibraries();
  loader_.SetLibraryPath(folder.Lib().string());
  // Only avFormat's file is missing, yet no library of the set may stay loaded.
  loader_.SetLibraryName(avFormat, "libvask-missing.so.1");
  EXPECT_FALSE(loader_.Load(EncoderLibraries));
  const std::string expected = "Load library " + (folder.Lib() / "libvask-missing.so.1").string() + " error: ";
  EXPECT_TRUE(StartsWith(loader_.LastErrMsg(), expected)) << loader_.LastErrMsg();
  EXPECT_NE(loader_.LastErrMsg().find("libvask-missing.so.1: cannot open shared object file"), std::string::npos)
      << loader_.LastErrMsg();
  ExpectNothingLoaded();
}

TEST_F(LoaderTest, AMissingEntryPointLeavesEveryMemberUnloaded) {
  // names[2] is the first entry point the copied avutil lacks, so the error must name it.
  const auto names = EntriesOf(avUtil).Names;
  ASSERT_GE(names.size(), 3u);
  // The stand-in exports exactly these two.
  ASSERT_STREQ(names[0], "av_log_set_callback");
  ASSERT_STREQ(names[1], "av_log_set_level");

  TempLibFolder folder;
  folder.LinkSystemLibraries();
  folder.Put("libavutil.so.57", VASK_FAKE_AVUTIL);
  loader_.SetLibraryPath(folder.Lib().string());
  EXPECT_FALSE(loader_.Load(EncoderLibraries));
  const std::string expected = std::string("Load function ") + names[2] + "@libavutil.so.57 error: ";
  EXPECT_TRUE(StartsWith(loader_.LastErrMsg(), expected)) << loader_.LastErrMsg();
  EXPECT_NE(loader_.LastErrMsg().find(std::string("undefined symbol: ") + names[2]), std::string::npos)
      << loader_.LastErrMsg();
  ExpectNothingLoaded();
}

TEST_F(LoaderTest, SecondLoadLoadsNoModuleButRepeatsTheHooks) {
  logger_->SetLogLevel(llDebug);
  ASSERT_TRUE(loader_.Load(DecoderLibraries)) << loader_.LastErrMsg();
  const std::vector<std::string> first = TakeMessages();
  // At debug level the first load logs only the codec mutex creation. Its number is captured to
  // check the messages of the second load.
  ASSERT_EQ(first.size(), 1u);
  std::smatch created;
  ASSERT_TRUE(std::regex_match(first[0], created, std::regex(R"(create codec mutex \[(\d+)\]\.)"))) << first[0];

  // Take the log callback away; a module load would now fail.
  ff::avutil.av_log_set_callback(ff::avutil.av_log_default_callback);
  // Every file name now points to a missing file, so the second Load succeeds only if it opens no
  // module.
  for (TLibrary lib : {avCodec, avFormat, avUtil, swScale, swResample, myUtil}) loader_.SetLibraryName(lib, "libvask-missing.so.1");
  ASSERT_TRUE(loader_.Load(DecoderLibraries)) << loader_.LastErrMsg();

  const int handle = std::stoi(created[1]);
  // The second load destroys the mutex and creates the next one, numbered one higher. It also
  // reinstalls the log callback, as the av_log call below shows.
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"destory codec mutex [" + std::to_string(handle) + "].",
                                                      "create codec mutex [" + std::to_string(handle + 1) + "]."}));
  ff::avutil.av_log(nullptr, AV_LOG_ERROR, "back through the %s\n", "logger");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"back through the logger"});
  // The logger's debug level is applied to the library again as well.
  EXPECT_EQ(CurrentLibraryLevel(), LibraryLevelOf(llDebug));
  EXPECT_EQ(ff::avutil.av_log_get_level(), LibraryLevelOf(llDebug));
}

TEST_F(LoaderTest, LibraryMessagesFromACodecContextArePrefixed) {
  ASSERT_TRUE(loader_.Load(DecoderLibraries)) << loader_.LastErrMsg();
  AVCodecContext* context = ff::avcodec.avcodec_alloc_context3(nullptr);
  ASSERT_NE(context, nullptr);
  ff::avutil.av_log(context, AV_LOG_WARNING, "%d frames\n", 3);
  char prefix[128];
  // A message logged with a context is expected to start with the context class's item name and
  // the context address. The trailing newline is dropped.
  std::snprintf(prefix, sizeof prefix, "[%s @ %p]", context->av_class->item_name(context),
                static_cast<void*>(context));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string(prefix) + "3 frames"});
  ff::avcodec.avcodec_free_context(&context);
}

TEST_F(LoaderTest, WithoutInstallLoggerTheLibraryKeepsItsCallback) {
  loader_.SetInstallLogger(false);
  // With SetInstallLogger(false), the second load leaves the default callback in place, so nothing
  // reaches the logger.
  ASSERT_TRUE(loader_.Load(avUtil)) << loader_.LastErrMsg();
  ff::avutil.av_log_set_callback(ff::avutil.av_log_default_callback);
  ASSERT_TRUE(loader_.Load(avUtil));
  ff::avutil.av_log_set_level(AV_LOG_QUIET);  // keep the default callback silent
  ff::avutil.av_log(nullptr, AV_LOG_PANIC, "not for the logger\n");
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(LoaderTest, UnloadingTheCodecLibraryDestroysTheCodecMutex) {
  logger_->SetLogLevel(llDebug);
  ASSERT_TRUE(loader_.Load(avCodec)) << loader_.LastErrMsg();
  loader_.Unload(avCodec);
  const std::vector<std::string> messages = TakeMessages();
  // The first message records the creation, the second the destruction.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(std::regex_match(messages[1], std::regex(R"(destory codec mutex \[\d+\]\.)"))) << messages[1];
  EXPECT_FALSE(loader_.Loaded(avCodec));
}

TEST_F(LoaderTest, EmptySetsAreRefused) {
  // An empty library set throws invalid_argument from each of the three calls.
  EXPECT_THROW(loader_.Load(TLibraries{}), std::invalid_argument);
  EXPECT_THROW(loader_.Unload(TLibraries{}), std::invalid_argument);
  EXPECT_THROW(static_cast<void>(loader_.Loaded(TLibraries{})), std::invalid_argument);
}

// The codec lock manager, driven as the codec side drives it. "#" in an
// expected message stands for a mutex number.
TEST_F(LoaderTest, CodecLockManagerAnswersAndLogsEachOperation) {
  logger_->SetLogLevel(llDebug);
  const struct Step {
    int slot;
    int op;
    int result;
    std::vector<std::string> messages;
  } kSteps[] = {
      {0, clObtain, -1, {"error, codec mutex not available."}},
      {0, clRelease, -1, {"error, codec mutex not available."}},
      {0, clDestroy, 0, {}},
      {0, clCreate, 0, {"create codec mutex [#]."}},
      {0, clCreate, -1, {"error, codec mutex [#] already exist."}},
      {0, clObtain, 0, {"obtain codec mutex [#]."}},
      {0, clObtain, 0, {"obtain codec mutex [#]."}},  // its owner may obtain it again
      {0, clRelease, 0, {"release codec mutex [#]."}},
      {0, clRelease, 0, {"release codec mutex [#]."}},
      {0, clRelease, -1, {"error, could not release codec mutex [#]: Operation not permitted."}},
      {1, clCreate, 0, {"warning, local codec mutex [#] not destroyed.", "create codec mutex [#]."}},
      {1, clDestroy, 0, {"destory codec mutex [#]."}},
      {0, 7, -1, {"error, invalid codec mutex operation 7."}},
      {0, clDestroy, 0, {"destory codec mutex [#]."}},
  };
  TCodecMutexSlot slots[2];
  for (const Step& step : kSteps) {
    EXPECT_EQ(CodecLockManager(slots[step.slot], step.op), step.result) << "op " << step.op;
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(messages.size(), step.messages.size()) << "op " << step.op;
    for (size_t i = 0; i < messages.size(); ++i) {
      EXPECT_EQ(std::regex_replace(messages[i], std::regex(R"(\[\d+\])"), "[#]"), step.messages[i]);
    }
  }
  // Both slots are empty after their destroy steps.
  EXPECT_FALSE(slots[0]);
  EXPECT_FALSE(slots[1]);
}

TEST_F(LoaderTest, CodecLockManagerIsSilentWhileTheProgramEnds) {
  logger_->SetLogLevel(llDebug);
  TCodecMutexSlot slot;
  SetCodecLockEnding(true);
  // While the program ends, every operation, even the unknown 9, returns 0, logs nothing and
  // leaves the slot empty.
  for (int op : {0, 1, 2, 3, 9}) EXPECT_EQ(CodecLockManager(slot, op), 0);
  SetCodecLockEnding(false);
  EXPECT_FALSE(slot);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(LoaderTest, ReleaseByAnotherThreadFails) {
  TCodecMutexSlot slot;
  ASSERT_EQ(CodecLockManager(slot, clCreate), 0);
  ASSERT_EQ(CodecLockManager(slot, clObtain), 0);
  int result = 0;
  platform::Event done;
  std::thread other([&] {
    // The main thread owns the mutex, so a release from here fails.
    result = CodecLockManager(slot, clRelease);  // logs its failure through the main thread
    done.Set();
  });
  // WaitPumping serves the work the other thread hands to the main thread, its failure message,
  // while waiting for done.
  ASSERT_TRUE(platform::WaitPumping(done, 10s));
  other.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(CodecLockManager(slot, clRelease), 0);
  EXPECT_EQ(CodecLockManager(slot, clDestroy), 0);
}

TEST_F(LoaderTest, CodecLockSerialisesTasksOnceTheCodecLibraryIsLoaded) {
  {
    // Before avCodec is loaded no lock manager is registered, and Obtained reports true.
    TCodecLock unregistered;  // no lock manager: nothing to hold
    EXPECT_TRUE(unregistered.Obtained());
  }
  ASSERT_TRUE(loader_.Load(avCodec)) << loader_.LastErrMsg();
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> tasks;
  for (int t = 0; t < 4; ++t) {
    tasks.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        TCodecLock lock;
        EXPECT_TRUE(lock.Obtained());
        // inside counts the current holders, and most keeps the highest count seen.
        // compare_exchange_weak retries while another thread has raised most in the meantime. With
        // 4 threads of 200 rounds each, a maximum of 1 proves exclusion.
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inside;
      }
    });
  }
  for (std::thread& task : tasks) task.join();
  EXPECT_EQ(most.load(), 1);
}

// A worker that holds the codec mutex and waits for the main thread (to log,
// say) must not dead-lock with a main thread that wants the mutex.
TEST_F(LoaderTest, MainThreadServesWorkersWhileWaitingForTheCodecMutex) {
  ASSERT_TRUE(loader_.Load(avCodec)) << loader_.LastErrMsg();
  platform::Event holding;
  platform::Event done;
  std::thread worker([&] {
    TCodecLock lock;
    holding.Set();
    // The sleep lets the main thread reach its TCodecLock while the worker still holds the mutex.
    std::this_thread::sleep_for(50ms);
    logger_->Log(nullptr, llError, "logged while holding the codec mutex");
    done.Set();
  });
  ASSERT_TRUE(holding.WaitFor(10s));
  {
    TCodecLock lock;
    EXPECT_TRUE(lock.Obtained());
    // Once the main thread holds the lock the worker has let it go, so done is set. The main
    // thread therefore served the worker's log while it waited.
    EXPECT_TRUE(done.IsSet());
  }
  worker.join();
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"logged while holding the codec mutex"});
}

TEST(FPEnvironmentTest, MasksExceptionsAndRestoresTheSavedEnvironment) {
  // Starts from a known state: divide-by-zero and invalid traps on, rounding upward.
  fedisableexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  std::fesetround(FE_UPWARD);
  {
    TSavedFPEnvironment saved;
    // Inside the scope every trap is off and rounding is to nearest.
    EXPECT_EQ(fegetexcept(), 0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  }
  EXPECT_EQ(fegetexcept(), FE_DIVBYZERO | FE_INVALID);
  EXPECT_EQ(std::fegetround(), FE_UPWARD);
  // Restores traps off and rounding to nearest so later tests run in the default environment.
  fedisableexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
}

}  // namespace
}  // namespace media
