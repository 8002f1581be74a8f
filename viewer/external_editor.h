// Editing the stored text of an article with an external editor program: the stored lines,
// markup included, go to a work file "~<number>.tmp" in the current directory, the editor runs
// on it with the terminal handed over, and the file's lines come back as the article's text.
//
// The text's "texts" row is locked while the editor runs (on a network engine; on a local one
// the lock does nothing). The stored text changes only when the editor ran on a work file that
// this run wrote: an export that wrote nothing (another station holds the text), a lock that
// another station refuses, a work file that is not the user's own, and an editor that cannot
// be started all leave it as it was. The work file and its ".BAK" are removed afterwards.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/reporter.h"
#include "viewer/store_text_source.h"

namespace viewer {

// "~1234.tmp" and "~1234.BAK" for article 1234.
std::string WorkFileName(ArticleNo article_number);
std::string WorkBackupName(ArticleNo article_number);

// For every run of the editor on a work file (the article view's, the builder's for a new
// article): a file of this user's own that is no link, as an export of this run leaves it.
bool IsOwnRegularFile(const std::string& path);
// Gives the work file of a failed edit a name of its own, "~N.kept.txt" or the first of
// "~N.kept1.txt", "~N.kept2.txt", ... in `directory` that is free, so that the next edit cannot
// write over what the user typed. Never replaces a file. The new path, or empty when no name
// could be taken (the work file then stays as it is).
std::string KeepWorkFile(const std::string& directory, const std::string& work_file,
                         ArticleNo article_number);

enum class ExternalEditResult {
  kEdited,        // the editor ran and the work file was imported
  kExportFailed,  // the work file could not be written ("На диске нет места." was shown)
  kNotExported,   // no work file of this run: the text is locked or the file is not ours
  kLockRefused,   // another station holds the row ("Locked by other user" was shown)
  kNotStarted,    // the editor program could not be started; `error` says why
  kEditorFailed,  // the editor ended with a failure (an exit code other than 0, or a signal):
                  // nothing was stored, and the work file was kept as `kept_file`
};

struct ExternalEditOutcome {
  ExternalEditResult result = ExternalEditResult::kNotExported;
  std::string error;      // UTF-8, for kNotStarted
  int exit_code = 0;      // kEditorFailed: the editor's exit code (128 + N after signal N)
  std::string kept_file;  // kEditorFailed: where the work file is now; empty when it could
                          // not be kept (then it stays under its own name)
};

struct ExternalEditorRun {
  std::string program;  // native path of the editor, or a name looked up as os::FindProgram does
  // Hand the terminal to the editor and take it back (the program's Suspend and Resume).
  std::function<void()> suspend;
  std::function<void()> resume;
};

// Runs the whole exchange for article `article_number` of `source`, storing the edited lines
// under `title`. `directory` is where the work file lives ("" for the current directory). The
// store's own messages go to `reporter`; a refused lock to the engine's reporter.
ExternalEditOutcome EditWithExternalEditor(const StoreTextSource& source, ArticleNo article_number,
                                           std::string_view title, const ExternalEditorRun& run,
                                           const model::Reporter& reporter,
                                           const std::string& directory = "");

}  // namespace viewer
