#include "viewer/external_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "model/work_file.h"
#include "platform/os/child_program.h"
#include "tables/net_locks.h"

namespace viewer {

namespace {

std::string InDirectory(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

void RemoveIfThere(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

ExternalEditOutcome Ended(ExternalEditResult result) {
  ExternalEditOutcome outcome;
  outcome.result = result;
  return outcome;
}

}  // namespace

std::string WorkFileName(ArticleNo article_number) {
  return "~" + std::to_string(article_number) + ".tmp";
}

std::string WorkBackupName(ArticleNo article_number) {
  return "~" + std::to_string(article_number) + ".BAK";
}

bool IsOwnRegularFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

std::string KeepWorkFile(const std::string& directory, const std::string& work_file,
                         ArticleNo article_number) {
  for (int n = 0; n < 1000; ++n) {
    const std::string name = "~" + std::to_string(article_number) + ".kept" +
                             (n == 0 ? std::string() : std::to_string(n)) + ".txt";
    const std::string kept = InDirectory(directory, name);
    if (::link(work_file.c_str(), kept.c_str()) == 0) {
      ::unlink(work_file.c_str());
      return kept;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

ExternalEditOutcome EditWithExternalEditor(const StoreTextSource& source, ArticleNo article_number,
                                           std::string_view title, const ExternalEditorRun& run,
                                           const model::Reporter& reporter,
                                           const std::string& directory) {
  const std::string work_file = InDirectory(directory, WorkFileName(article_number));
  tables::Cursor* index = source.index();
  if (model::ExportText(article_number, index, source.store_file(), work_file, reporter) == 1) {
    return Ended(ExternalEditResult::kExportFailed);
  }
  // The export left the cursor on the article's row. A row that another station holds is being
  // edited there: importing afterwards would overwrite that station's work.
  std::uint16_t handle = 0;
  const bool locked = index != nullptr && tables::LockRow(*index, &handle);
  if (index != nullptr && !locked) return Ended(ExternalEditResult::kLockRefused);
  const auto unlock = [&] {
    if (locked) (void)tables::UnlockRow(*index, handle);
  };
  // An export that loaded nothing, or found the name taken by a file it must not replace, has
  // written nothing; an editor run on what lies there would store a text the user never had.
  if (!IsOwnRegularFile(work_file)) {
    unlock();
    return Ended(ExternalEditResult::kNotExported);
  }

  const os::ChildResult child = os::RunChild(run.program, {work_file}, run.suspend, run.resume);
  ExternalEditOutcome outcome;
  if (child.started && child.exit_code != 0) {
    // A crash or an author's deliberate abort: what the work file holds is no text to store.
    outcome.result = ExternalEditResult::kEditorFailed;
    outcome.exit_code = child.exit_code;
    outcome.kept_file = KeepWorkFile(directory, work_file, article_number);
    unlock();
    return outcome;
  }
  if (child.started) {
    (void)model::ImportText(article_number, index, source.store_file(), title, work_file, reporter);
    outcome.result = ExternalEditResult::kEdited;
  } else {
    outcome.result = ExternalEditResult::kNotStarted;
    outcome.error = child.error;
  }
  unlock();
  RemoveIfThere(work_file);
  RemoveIfThere(InDirectory(directory, WorkBackupName(article_number)));
  return outcome;
}

}  // namespace viewer
