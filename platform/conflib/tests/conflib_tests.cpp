// The stand-in library over its exports, loaded as the program loads it.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/conflib/control.h"
#include "platform/win/winlib.h"
#include "platform/win/winshell.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// Each test has its own Control, but all of them reach the one store of the loaded library. SetUp
// empties it so that devices, failures and recorded calls do not pass from one test to the next.
class ConfLibStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before Reset, which would otherwise call through a null pointer.
    ASSERT_TRUE(lib.Loaded()) << platform::ToUtf8(conflib::LibraryPath());
    lib.Reset();
  }

  // A get into a buffer of 1024 bytes as the program passes it; the text, or the failure.
  int Get(const OsConfLibDevice& device, const char16_t* name, std::u16string& text, int32_t* param = nullptr) {
    char16_t buffer[512] = {};
    void* value = buffer;
    void* parameter = param;
    // The library takes the address of a pointer for both buffers; a null param stands for no
    // parameter at all.
    const int result = lib.Property(device, name, &value, param ? &parameter : nullptr, 0);
    // Searches within the 512 units because a full answer has no zero. After a failed get the
    // zeroed buffer gives an empty text.
    text.assign(buffer, std::find(buffer, buffer + 512, u'\0'));
    return result;
  }
  int SetInt(const OsConfLibDevice& device, const char16_t* name, int32_t v, int32_t* param = nullptr) {
    // Points at the by-value argument, which lives until the call returns; that is enough because
    // the store copies the bytes during the call.
    void* value = &v;
    void* parameter = param;
    return lib.Property(device, name, &value, param ? &parameter : nullptr, 1);
  }
  int SetFloat(const OsConfLibDevice& device, const char16_t* name, float v, int32_t* param = nullptr) {
    void* value = &v;
    void* parameter = param;
    return lib.Property(device, name, &value, param ? &parameter : nullptr, 1);
  }
  OsConfLibDevice Device(int flow, int index) {
    OsConfLibDevice info{};
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. On failure the descriptor keeps id 0, which no device has.
    EXPECT_EQ(lib.DeviceById(flow, index, &info), OSCONFLIB_OK);
    return info;
  }
  int Count(int flow) {
    // Starts at -1 so that a count the library never wrote cannot pass for 0.
    int32_t n = -1;
    EXPECT_EQ(lib.DeviceCount(flow, &n), OSCONFLIB_OK);
    return n;
  }

  conflib::Control lib;
};

TEST_F(ConfLibStore, UnconfiguredListsNoDeviceAndAnEmptyDescriptorReachesNothing) {
  EXPECT_EQ(Count(0), 0);
  EXPECT_EQ(Count(1), 0);
  OsConfLibDevice info{};
  EXPECT_EQ(lib.DeviceById(0, 0, &info), OSCONFLIB_NO_DEVICE);
  std::u16string text;
  // The zeroed descriptor has id 0, and ids begin at 1, so both directions end at the device
  // lookup.
  EXPECT_EQ(Get(OsConfLibDevice{}, u"MuteControl", text), OSCONFLIB_NO_DEVICE);
  EXPECT_EQ(SetInt(OsConfLibDevice{}, u"MuteControl", 1), OSCONFLIB_NO_DEVICE);
}

TEST_F(ConfLibStore, TheEmulatedHeadsetOffersAPlaybackAndARecordingDevice) {
  lib.Reset(true);
  ASSERT_EQ(Count(0), 1);
  ASSERT_EQ(Count(1), 1);
  const OsConfLibDevice out = Device(0, 0);
  const OsConfLibDevice in = Device(1, 0);
  EXPECT_EQ(out.type, 1);
  EXPECT_EQ(out.available, 1);
  EXPECT_EQ(in.type, 2);
  EXPECT_NE(out.id, in.id);

  std::u16string text;
  ASSERT_EQ(Get(in, u"GetSupportFeature", text), OSCONFLIB_OK);
  EXPECT_EQ(text, u"131072,0,0,0,0,0,0");  // the voice changer's bit 0x20000 in item 0
  ASSERT_EQ(Get(in, u"GetAAMaxVol", text), OSCONFLIB_OK);
  EXPECT_EQ(text, u"100");
  // Nothing else answers until it is set.
  EXPECT_EQ(Get(in, u"MuteControl", text), OSCONFLIB_NO_VALUE);
  // The built-in 100 belongs to flow 1 only; the playback device has no value for the same name.
  EXPECT_EQ(Get(out, u"GetAAMaxVol", text), OSCONFLIB_NO_VALUE);
}

TEST_F(ConfLibStore, SetValuesAnswerAsDecimalTextAndEveryCallIsRecorded) {
  // The first device after a Reset gets id 1, which is why the expected lines below begin with
  // "set 1".
  const int id = lib.AddDevice(1, 2, 1);
  const OsConfLibDevice in = Device(1, 0);
  int32_t channel = -1;
  // Three integers are needed here: the library reads that many for "VirtualSurroundEffectControl"
  // and only one for the other names.
  int32_t selector[3] = {4, -1, 0};
  struct Case {
    const char16_t* name;
    bool isFloat;
    int32_t i;
    float f;
    int32_t* param;
    const char16_t* answer;
  } cases[] = {
      {u"EQ_Slider3", false, -11, 0, nullptr, u"-11"},
      {u"VolumeScalarControl", true, 0, 0.29f, &channel, u"0.29"},
      {u"AAVolumeScalarControl", true, 0, 1.0f, &channel, u"1"},
      {u"VirtualSurroundEffectControl", false, 0, 0, selector, u"0"},
      {u"Enable_MAGICVOICE", false, 1, 0, nullptr, u"1"},
  };
  for (const Case& c : cases) {
    const int result = c.isFloat ? SetFloat(in, c.name, c.f, c.param) : SetInt(in, c.name, c.i, c.param);
    EXPECT_EQ(result, OSCONFLIB_OK);
    std::u16string text;
    // The get passes the same parameter as the set, though the value is kept by name alone.
    EXPECT_EQ(Get(in, c.name, text, c.param), OSCONFLIB_OK);
    EXPECT_EQ(text, c.answer);
  }
  EXPECT_EQ(lib.Value(id, "VolumeScalarControl"), "0.29");
  EXPECT_THAT(lib.CallsStartingWith("set "),
              ElementsAre("set 1 EQ_Slider3 -11", "set 1 VolumeScalarControl 0.29 (-1)",
                          "set 1 AAVolumeScalarControl 1 (-1)", "set 1 VirtualSurroundEffectControl 0 (4,-1,0)",
                          "set 1 Enable_MAGICVOICE 1"));
  // Device() made the one lookup; AddDevice is a control call and leaves no line.
  EXPECT_THAT(lib.CallsStartingWith("GetDevice"), ElementsAre("GetDeviceById 1 0"));
}

TEST_F(ConfLibStore, FailuresAreSetPerPropertyAndPerDirection) {
  lib.AddDevice(0, 1, 1);
  const OsConfLibDevice out = Device(0, 0);
  ASSERT_EQ(SetInt(out, u"EQ_Slider1", 5), OSCONFLIB_OK);
  ASSERT_EQ(SetInt(out, u"EQ_Slider2", 6), OSCONFLIB_OK);

  // Only gets fail now, so the set of 7 below is still stored and a neighbouring property still
  // answers.
  lib.FailProperty("EQ_Slider1", true, false);
  std::u16string text;
  EXPECT_EQ(Get(out, u"EQ_Slider1", text), OSCONFLIB_FAILED);
  EXPECT_EQ(SetInt(out, u"EQ_Slider1", 7), OSCONFLIB_OK);
  EXPECT_EQ(Get(out, u"EQ_Slider2", text), OSCONFLIB_OK);

  // This call also lifts the get failure from before, which lets the get below show the 7 that was
  // stored while gets were failing.
  lib.FailProperty("EQ_Slider1", false, true);
  EXPECT_EQ(SetInt(out, u"EQ_Slider1", 8), OSCONFLIB_FAILED);
  ASSERT_EQ(Get(out, u"EQ_Slider1", text), OSCONFLIB_OK);
  EXPECT_EQ(text, u"7");  // the failed set stored nothing

  lib.SetInitResult(5);
  EXPECT_EQ(lib.Init(), 5);
  lib.Reset();
  EXPECT_EQ(lib.Init(), 0);
}

TEST_F(ConfLibStore, ALongAnswerFillsTheValueBufferWithoutATerminatorAndNoFurther) {
  const int id = lib.AddDevice(0, 1, 1);
  const OsConfLibDevice out = Device(0, 0);
  // One unit under the limit of 512, exactly at it, and well over it.
  for (const std::size_t length : {std::size_t{511}, std::size_t{512}, std::size_t{700}}) {
    SCOPED_TRACE(length);
    // Stored as a value of the device, so it answers in place of the empty feature text.
    lib.SetAnswer(id, "GetSupportFeature", std::string(length, '7').c_str());
    char16_t buffer[600];
    // Marks all 600 units, 88 more than an answer may fill, so a write past the limit shows.
    // Length 511 must leave a zero at index 511; 512 and 700 must leave the mark at index 512.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    void* value = buffer;
    ASSERT_EQ(lib.Property(out, u"GetSupportFeature", &value, nullptr, 0), OSCONFLIB_OK);
    const std::size_t written = std::min<std::size_t>(length, kOsConfLibAnswerUnits);
    EXPECT_EQ(std::u16string(buffer, written), std::u16string(written, u'7'));
    if (length < kOsConfLibAnswerUnits) {
      EXPECT_EQ(buffer[length], u'\0');
    } else {
      EXPECT_EQ(buffer[kOsConfLibAnswerUnits], u'#');
    }
  }
}

// The values between runs: the text of every device's values, taken back whole into a fresh store;
// a text that does not fit changes nothing; the changes are counted and told, the restore is not.
TEST_F(ConfLibStore, TheValuesGoOutAsTextAndComeBackWhole) {
  lib.Reset(true);
  const OsConfLibDevice out = Device(0, 0);
  const OsConfLibDevice in = Device(1, 0);
  struct Listener {
    // The listener is a plain C function pointer, so the counter travels as the context. Two
    // contexts with one function make two separate listeners.
    static void Count(void* calls) { ++*static_cast<int*>(calls); }
  };
  int told = 0, alsoTold = 0;
  lib.AddListener(&Listener::Count, &told);
  lib.AddListener(&Listener::Count, &alsoTold);
  struct Remove {
    const conflib::Control& lib;
    int* told;
    // Takes the listener out even when an ASSERT leaves the test early. The guards are declared
    // after the counters and so are destroyed first; otherwise the library would keep pointers to
    // dead locals.
    ~Remove() { lib.RemoveListener(&Listener::Count, told); }
  } remove{lib, &told}, alsoRemove{lib, &alsoTold};
  // The counter runs from the loading of the library and includes the changes of earlier tests, so
  // only the difference can be checked.
  const std::uint32_t before = lib.Changes();
  ASSERT_EQ(SetInt(out, u"EQ_Slider3", -7), OSCONFLIB_OK);
  ASSERT_EQ(SetFloat(in, u"VolumeScalarControl", 0.5f), OSCONFLIB_OK);
  lib.SetAnswer(in.id, "Label", "two words");  // cannot stand in a line: left out
  lib.FailProperty("MuteControl", false, true);
  EXPECT_EQ(SetInt(in, u"MuteControl", 1), OSCONFLIB_FAILED);
  EXPECT_EQ(lib.Changes() - before, 3u) << "two sets and an answer; the refused set is none";
  EXPECT_EQ(told, 3);
  EXPECT_EQ(alsoTold, 3) << "every listener is told";
  const std::string text = lib.StateText();
  EXPECT_EQ(text, "1 EQ_Slider3 -7\n2 VolumeScalarControl 0.5\n");

  // Gives the two devices their ids 1 and 2 again, so the saved text fits the emptied store.
  lib.Reset(true);
  EXPECT_EQ(lib.Value(out.id, "EQ_Slider3"), "-");
  // The Reset above was itself counted and told, so the counter is cleared before the restore.
  told = 0;
  ASSERT_TRUE(lib.SetStateText(text));
  EXPECT_EQ(told, 0) << "a restore is no change";
  std::u16string answer;
  EXPECT_EQ(Get(out, u"EQ_Slider3", answer), OSCONFLIB_OK);
  EXPECT_EQ(answer, u"-7");
  EXPECT_EQ(lib.Value(in.id, "VolumeScalarControl"), "0.5");

  // In order: a device that is not listed, an id that is no number, a missing value, an empty
  // name, and a good line followed by an empty one. The last shows that a line which parsed is not
  // applied when a later one fails.
  const char* refused[] = {"3 EQ_Slider1 1\n", "x EQ_Slider1 1\n", "1 EQ_Slider1\n", "1  2\n", "1 A 2\n\n"};
  for (const char* bad : refused) {
    EXPECT_FALSE(lib.SetStateText(bad)) << bad;
    EXPECT_EQ(lib.Value(out.id, "EQ_Slider3"), "-7") << "nothing changed by " << bad;
  }
  ASSERT_TRUE(lib.SetStateText(""));
  EXPECT_EQ(lib.StateText(), "") << "an empty text: no values";
  // The guard removes this pair once more at the end of the test; by then it is unknown and is
  // ignored.
  lib.RemoveListener(&Listener::Count, &told);
  alsoTold = 0;
  ASSERT_EQ(SetInt(out, u"EQ_Slider3", 1), OSCONFLIB_OK);
  EXPECT_EQ(told, 0) << "a removed listener is told no more";
  EXPECT_EQ(alsoTold, 1);
}

// The store's start follows the process's PELLIX_HID when the library is first used. A copy of the
// library under another name is a library of its own, with a store of its own.
TEST(ConfLibStart, TheEmulatedBusOffersTheHeadsetAndOtherwiseNothingIsListed) {
  // The process id keeps test runs at the same time from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("pellix-conflib-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const char* saved = std::getenv("PELLIX_HID");
  // Copied before the loop, because setenv and unsetenv may invalidate the text getenv pointed to.
  // After the loop saved only tells whether the variable was set.
  const std::string savedValue = saved ? saved : "";
  struct Case {
    const char* env;
    int devicesPerFlow;
  } cases[] = {{"emulated", 1}, {nullptr, 0}, {"hidraw", 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "(unset)");
    // Each case needs a new file name: loading the same file again would give the library already
    // in the process, whose store has read its environment.
    const fs::path copy = dir / ("osConfLib" + std::to_string(n++) + ".so");
    fs::copy_file(platform::ToUtf8(conflib::LibraryPath()), copy);
    // Must come before the first call into the copy, since the store reads the variable on first
    // use and not again.
    if (c.env) setenv("PELLIX_HID", c.env, 1); else unsetenv("PELLIX_HID");
    HMODULE module = LoadLibraryExW(platform::FromUtf8(copy.string()).c_str(), nullptr, 0);
    ASSERT_NE(module, nullptr);
    auto count = reinterpret_cast<decltype(&::GetDeviceCount)>(GetProcAddress(module, "GetDeviceCount"));
    ASSERT_NE(count, nullptr);
    for (int flow : {0, 1}) {
      // As in Count, -1 sets an untouched result apart from a real 0.
      int32_t devices = -1;
      EXPECT_EQ(count(flow, &devices), OSCONFLIB_OK);
      EXPECT_EQ(devices, c.devicesPerFlow);
    }
  }
  // Puts the variable back as it was, so that tests running later in this process see the same
  // environment.
  if (saved) setenv("PELLIX_HID", savedValue.c_str(), 1); else unsetenv("PELLIX_HID");
  // The copies are still loaded; on Linux their mappings outlast the deleted files.
  fs::remove_all(dir);
}

}  // namespace
