// The set writer against a file system of the test's own, so that any rename of the set, or the
// record's write, can be made to fail on every system: the folder is then left exactly as it was,
// its earlier files and the report it records included.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/outputs.h"
#include "driver/file_slots.h"
#include "driver/output_set.h"
#include "support.h"

using namespace testing_support;

namespace {

// A folder held in memory. A file created in it is written through a real FILE* into a backing
// file of the scratch folder and read from there; a rename moves the entry, backing file and all.
class FakeFolder : public modalyx::folder_system {
 public:
  explicit FakeFolder(std::string scratch) : scratch_(std::move(scratch)) {}

  // The entries by name, with what each holds; the lock file holds the record.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> all;
    for (const auto &[name, entry] : entries_)
      all[name] = entry.backing.empty() ? entry.text : read_file(entry.backing);
    return all;
  }
  void put(const std::string &name, const std::string &text) { entries_[name] = Entry{text, ""}; }

  int fail_rename = 0;              // the rename with this number (from 1) fails; 0: none does
  bool fail_record = false;         // writing the lock file fails
  int renames = 0;                  // renames tried so far
  std::vector<std::string> unheld;  // changes to the record or to an output made while interrupts were not held

  bool lock_folder(modalyx::folder_handle *, const char *name) override {
    if (entries_.count(name) == 0) put(name, "");
    return true;
  }
  void close_folder(modalyx::folder_handle *) override {}
  void drop_lock_file(const modalyx::folder_handle &, const char *name) override {
    if (contents()[name].empty()) entries_.erase(name);
  }
  bool read_lock_file(const modalyx::folder_handle &, char *text, std::size_t size) override {
    std::snprintf(text, size, "%s", entries_[modalyx::LOCK_FILE].text.c_str());
    return true;
  }
  bool write_lock_file(const modalyx::folder_handle &, const char *text) override {
    if (!held_) unheld.push_back(std::string("record ") + text);
    if (fail_record) {
      errno = ENOSPC;
      return false;
    }
    put(modalyx::LOCK_FILE, text);
    return true;
  }
  bool folder_has_prefix(const modalyx::folder_handle &, const char *prefix) override {
    for (const auto &entry : entries_)
      if (entry.first.rfind(prefix, 0) == 0) return true;
    return false;
  }
  int look_at_entry(const modalyx::folder_handle &, const char *name, bool *exists) override {
    *exists = entries_.count(name) != 0;
    return 0;
  }
  std::FILE *create_in_folder(const modalyx::folder_handle &, const char *name) override {
    if (entries_.count(name) != 0) {
      errno = EEXIST;
      return nullptr;
    }
    std::string backing = scratch_ + "/" + std::to_string(++created_);
    entries_[name] = Entry{"", backing};
    return std::fopen(backing.c_str(), "wb");
  }
  std::FILE *read_in_folder(const modalyx::folder_handle &, const char *name) override {
    return entries_.count(name) != 0 ? std::fopen(entries_[name].backing.c_str(), "rb") : nullptr;
  }
  bool rename_in_folder(const modalyx::folder_handle &, const char *from, const char *to) override {
    if (!held_) unheld.push_back(std::string("rename to ") + to);
    if (++renames == fail_rename || entries_.count(from) == 0) {
      errno = EBUSY;
      return false;
    }
    entries_[to] = entries_[from];
    entries_.erase(from);
    return true;
  }
  bool remove_in_folder(const modalyx::folder_handle &, const char *name) override {
    entries_.erase(name);
    return true;
  }
  void watch_interrupts(void (*)()) override {}
  void hold_interrupts(bool hold) override { held_ = hold; }

 private:
  struct Entry {
    std::string text;     // what it holds, unless it has a backing file
    std::string backing;  // the file written through create_in_folder
  };
  std::string scratch_;
  std::map<std::string, Entry> entries_;
  int created_ = 0;
  bool held_ = false;
};

// The set writer in the command-line form's voice, its messages kept in a file.
class OutputSetFake : public ::testing::Test {
 protected:
  void SetUp() override {
    messages_path = dir / "messages";
    modalyx::messages = std::fopen(messages_path.c_str(), "wb");
    ASSERT_NE(nullptr, modalyx::messages);
    modalyx::command_form = true;
  }
  void TearDown() override {
    modalyx::use_folder_system(nullptr);
    std::fclose(modalyx::messages);
    modalyx::messages = stdout;
    modalyx::command_form = false;
    modalyx::run_failed = false;
  }

  // Writes every output of a set for report into the folder and ends it; true when it is in place.
  bool write_set(FakeFolder &folder, const char *report) {
    modalyx::use_folder_system(&folder);
    modalyx::folder_handle handle;
    const char *owner = nullptr;
    if (modalyx::begin_set(handle, "out", report, true, &owner) != modalyx::set_start::begun) return false;
    for (int i = 0; i < modalyx::ALL_OUTPUTS; ++i) {
      std::FILE *f = modalyx::create_output(i);
      if (f == nullptr) return false;
      std::fputs((std::string("new ") + modalyx::OUTPUT_FILES[static_cast<std::size_t>(i)]).c_str(), f);
      std::fclose(f);
    }
    return modalyx::end_set(true);
  }

  std::string messages_told() {
    std::fflush(modalyx::messages);
    return read_file(messages_path);
  }

  ScratchDir dir;
  std::string messages_path;
};

const char *const NEW_REPORT = "/reports/new.out";

// A folder that holds the earlier report's set, or (without one) only an empty lock file.
void plant(FakeFolder &folder, bool earlier_set) {
  folder.put(modalyx::LOCK_FILE, earlier_set ? "/reports/earlier.out\n" : "");
  if (!earlier_set) return;
  for (const char *name : modalyx::OUTPUT_FILES) folder.put(name, std::string("earlier ") + name);
}

}  // namespace

// Whichever rename of the set fails (setting an earlier file aside, or a new one into place), the
// folder ends as it was: every earlier file and the earlier record back, no new file and no
// temporary left. Without a failure the whole new set and the new record are in place. Either way
// nothing of the record or the outputs changes outside the window where interrupts are held.
TEST_F(OutputSetFake, FailedRenamePutsBackTheFilesAndTheRecord) {
  for (bool earlier_set : {true, false}) {
    FakeFolder probe(dir.path);
    plant(probe, earlier_set);
    ASSERT_TRUE(write_set(probe, NEW_REPORT));
    const int renames = probe.renames;
    ASSERT_EQ(earlier_set ? 2 * modalyx::ALL_OUTPUTS : modalyx::ALL_OUTPUTS, renames);
    EXPECT_EQ(std::string(NEW_REPORT) + "\n", probe.contents()[modalyx::LOCK_FILE]);
    for (const char *name : modalyx::OUTPUT_FILES) EXPECT_EQ(std::string("new ") + name, probe.contents()[name]);
    EXPECT_EQ(static_cast<std::size_t>(modalyx::ALL_OUTPUTS + 1), probe.contents().size());
    EXPECT_EQ(std::vector<std::string>{}, probe.unheld);

    for (int failing = 1; failing <= renames; ++failing) {
      FakeFolder folder(dir.path);
      plant(folder, earlier_set);
      std::map<std::string, std::string> before = folder.contents();
      folder.fail_rename = failing;
      EXPECT_FALSE(write_set(folder, NEW_REPORT)) << failing;
      EXPECT_EQ(before, folder.contents()) << "rename " << failing << (earlier_set ? " over a set" : " of a first set");
      EXPECT_EQ(std::vector<std::string>{}, folder.unheld) << failing;
    }
  }
  EXPECT_NE(std::string::npos, messages_told().find("; the earlier files were kept\n"));
}

// A record that cannot be written fails the set before any file is touched.
TEST_F(OutputSetFake, RecordThatCannotBeWrittenChangesNothing) {
  FakeFolder folder(dir.path);
  plant(folder, true);
  std::map<std::string, std::string> before = folder.contents();
  folder.fail_record = true;
  EXPECT_FALSE(write_set(folder, NEW_REPORT));
  EXPECT_EQ(before, folder.contents());
  EXPECT_EQ(0, folder.renames);
  EXPECT_EQ(0u, messages_told().find("modalyx: out/.modalyx: "));
}
