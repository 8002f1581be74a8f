// The author's commands of ArticleView: marking, link making and deleting, the clipboard, the
// text search, the external editor, private additions and the reference list. The view's
// display, links and history are in article_view.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/text_view_mode.h"
#include "platform/os/charset.h"
#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/editor.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program.h"
#include "platform/ui/window.h"
#include "viewer/article_view.h"
#include "viewer/external_editor.h"
#include "viewer/link_editing.h"
#include "viewer/mark_span.h"
#include "viewer/store_text_source.h"
#include "viewer/text_search.h"

namespace viewer {

namespace {

using namespace streams::literals;

constexpr int kSaveNameLength = 79;

constexpr std::string_view kNoFileName =
    "\x03У выбранной статьи нет имени файла:\r\x03ссылка не сделана."_cp;
constexpr std::string_view kMarkFirst = "\x03Сначала отметьте текст ссылки."_cp;
constexpr std::string_view kMarkTooLong =
    "\x03Отметка длиннее 65520 знаков:\r\x03она не скопирована."_cp;
constexpr std::string_view kClipboardFull =
    "\x03Буфер обмена переполнен:\r\x03отметка не скопирована."_cp;
constexpr std::string_view kCannotWrite = "\x03Не удаётся записать файл"_cp;
constexpr std::string_view kEditorNotStarted = "\x03Редактор не запускается"_cp;
constexpr std::string_view kEditorFailed =
    "\x03Редактор завершился с ошибкой:\r\x03статья не изменена."_cp;
constexpr std::string_view kEditorFailedKept = "\rНабранное сохранено в файле"_cp;
constexpr std::string_view kExitCode = "код"_cp;

void Warn(std::string_view text) { ui::MessageBox(text, ui::kMfWarning | ui::kMfCancelButton); }

// A message and, on a line of its own, a detail in UTF-8 (a path, a system error).
void WarnWithDetail(std::string_view text, std::string_view utf8_detail) {
  Warn(std::string(text) + "\r\x03" + streams::Utf8ToCp866(utf8_detail));
}

ui::Group* ProgramDesktop() {
  ui::Program* program = ui::Program::Instance();
  return program != nullptr ? program->desktop() : nullptr;
}

std::string TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Writes `bytes` to `path` through a new file beside it that then takes the name, so that a
// failed write leaves a file of that name as it was. Returns "" or the reason (UTF-8).
std::string ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::strerror(errno);
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  int error = 0;
  while (left > 0) {
    const ssize_t written = ::write(fd, at, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  // The mode a newly created file would get, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (error == 0 && ::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return std::strerror(error);
  }
  return {};
}

}  // namespace

std::uint16_t ArticleView::TextViewMode() const {
  const std::uint16_t* mode = services_.commands.text_view_mode;
  return mode != nullptr ? *mode : 0;
}

void ArticleView::SetTextViewMode(std::uint16_t mode) {
  if (services_.commands.text_view_mode != nullptr) *services_.commands.text_view_mode = mode;
}

bool ArticleView::HandleAuthorEvent(ui::Event& event) {
  // The pop-up menu sends these as broadcasts, the menu bar as commands.
  if (event.what == ui::kEvBroadcast || event.what == ui::kEvCommand) {
    const std::uint16_t command = event.message.command;
    if (command == article_cm::kTextSearch || command == article_cm::kPickLinkTarget) {
      ClearEvent(event);
      if (command == article_cm::kTextSearch) {
        SearchText();
      } else {
        PickLinkTarget();
      }
      return true;
    }
  }
  switch (event.what) {
    case ui::kEvKeyDown:
      switch (event.key_down.key_code) {
        case ui::kKeyF9:
          ClearEvent(event);
          MarkWithKeyboard();
          return true;
        case ui::kKeyCtrlL:
          ClearEvent(event);
          PickLinkTarget();
          return true;
        default:
          return false;
      }
    case ui::kEvBroadcast:
      switch (event.message.command) {
        case article_cm::kMakeLink:
          if (event.message.info_ptr != nullptr &&
              MakeLink(*static_cast<const std::int32_t*>(event.message.info_ptr))) {
            ClearEvent(event);
          }
          return true;
        case article_cm::kDeleteLink:
          ClearEvent(event);
          DeleteCurrentLink();
          return true;
        case article_cm::kDeleteAllLinks:
          ClearEvent(event);
          DeleteAllLinks();
          return true;
        case article_cm::kShowReferrers:
          ClearEvent(event);
          if (services_.commands.show_referrers) {
            services_.commands.show_referrers(text_.article_number());
          }
          return true;
        default:
          return false;
      }
    case ui::kEvCommand:
      switch (event.message.command) {
        case article_cm::kCopyMark:
          CopyMark();
          return true;
        case article_cm::kSaveClipboard:
          // Taken here, or the program's dispatch would hand the same command to this view a
          // second time and ask for a file name twice.
          ClearEvent(event);
          SaveClipboard();
          return true;
        case article_cm::kTitleAddition:
          if (event.message.info_ptr != nullptr) {
            TitleAsAddition(*static_cast<const std::string*>(event.message.info_ptr));
          }
          return true;
        case article_cm::kOpenAddition:
          OpenPrivateAddition();
          return true;
        case article_cm::kExternalEditor:
          EditExternally();
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

// --- Marking ------------------------------------------------------------------------------------

void ArticleView::TrackMark(ui::Event& event) {
  const ui::Point press = MakeLocal(event.mouse.where);
  mark_.line = press.y + delta().y;
  mark_.start_column = press.x + delta().x + 1;
  // Every move measures from where the button went down: the mark of the previous move has its
  // ends exchanged when the drag runs to the left, and taken as the start it would collapse.
  const LinkSpan press_mark = mark_;
  const std::vector<std::string>& lines = text_.lines();
  while (MouseEvent(event, ui::kEvMouseMove | ui::kEvMouseAuto)) {
    if (mark_.line < 0 || static_cast<std::size_t>(mark_.line) >= lines.size() ||
        event.mouse.buttons != ui::kButtonRight) {
      continue;
    }
    mark_active_ = true;
    const ui::Point at = MakeLocal(event.mouse.where);
    if (event.what == ui::kEvMouseAuto) {
      int x = delta().x;
      int t = delta().y;
      if (at.x < 0) --x;
      if (at.x >= size().x) ++x;
      if (at.y < 0) --t;
      if (at.y >= size().y) ++t;
      x = std::clamp(x, 0, std::max(0, limit().x - size().x));
      t = std::clamp(t, 0, std::max(0, limit().y - size().y));
      if (x != delta().x || t != delta().y) ScrollTo(x, t);
    }
    mark_ = DraggedMark(lines, press_mark, static_cast<std::int64_t>(at.y) + delta().y,
                        static_cast<std::int64_t>(at.x) + delta().x);
    if (TextViewMode() != model::text_view_mode::kCopyMode) {
      mark_active_ = MarkPassesLinkCheck(lines, text_.link_index().links(), mark_);
      if (mark_active_) SetTextViewMode(model::text_view_mode::kMarkMayBeLink);
    }
    DrawView();
  }
}

void ArticleView::MarkWithKeyboard() {
  if (GetState(ui::kSfCursorVis)) {
    HideCursor();
    DrawView();
    return;
  }
  ShowCursor();
  const auto line_count = static_cast<std::int64_t>(text_.lines().size());
  for (;;) {
    ui::Event event;
    GetEvent(event);
    if (event.what != ui::kEvKeyDown) continue;  // everything else is dropped
    const ui::Point at = cursor();
    const std::int64_t row = static_cast<std::int64_t>(delta().y) + at.y;
    const std::int32_t column = delta().x + at.x + 1;
    switch (event.key_down.key_code) {
      case ui::kKeyEnter:
        HideCursor();
        DrawView();
        return;
      case ui::kKeyLeft:
        SetCursor(std::max(at.x - 1, 0), at.y);
        break;
      case ui::kKeyRight:
        SetCursor(std::min(at.x + 1, size().x - 1), at.y);
        break;
      case ui::kKeyUp:
        SetCursor(at.x, std::max(at.y - 1, 0));
        break;
      case ui::kKeyDown:
        SetCursor(at.x, std::min(at.y + 1, size().y - 1));
        break;
      case ui::kKeyAltB:
        if (row < line_count) {
          mark_.line = static_cast<std::int32_t>(row);
          mark_.start_column = column;
        }
        break;
      case ui::kKeyAltK:
        if (row < line_count) {
          mark_.end_column = column;
          // Copy mode marks for copying, over links too, as the mouse does there.
          if (TextViewMode() == model::text_view_mode::kCopyMode) {
            mark_active_ = true;
            DrawView();
          } else if (MarkPassesLinkCheck(text_.lines(), text_.link_index().links(), mark_)) {
            mark_active_ = true;
            SetTextViewMode(model::text_view_mode::kMarkMayBeLink);
            DrawView();
          } else {
            ui::MessageBox(article_texts::kBadSelect, ui::kMfWarning);
          }
        }
        break;
      default:
        break;
    }
  }
}

// --- Links --------------------------------------------------------------------------------------

void ArticleView::PickLinkTarget() {
  if (!mark_active_) {
    Warn(kMarkFirst);
    return;
  }
  if (!services_.commands.pick_link_target) return;
  std::optional<ArticleNo> target = services_.commands.pick_link_target();
  if (!target) return;
  std::int32_t number = *target;
  ui::Message(this, ui::kEvBroadcast, article_cm::kMakeLink, &number);
}

bool ArticleView::MakeLink(ArticleNo target) {
  if (!mark_active_) return false;
  const ArticleCommandServices& services = services_.commands;
  LinkSpan link = mark_;
  link.target = services.file_of_article_no ? services.file_of_article_no(target) : std::string();
  // A link without a name would lead to article 0 and record a reference to nothing.
  if (link.target.empty()) {
    Warn(kNoFileName);
    return false;
  }
  // The stored text first: the index follows only a markup that was stored.
  const LinkEditResult result = AddLinkMarkup(text_, link);
  if (result != LinkEditResult::kOk) {
    Warn(LinkEditMessage(result));
    return false;
  }
  // The current link stays the link it was, also when the new one comes before it.
  const std::int32_t key = SpanKey(link.line, link.start_column);
  const std::vector<LinkSpan>& links = text_.link_index().links();
  const auto before =
      std::count_if(links.begin(), links.end(), [key](const LinkSpan& l) { return l.key <= key; });
  if (!links.empty() && before <= current_link_) ++current_link_;
  text_.link_index().AddLink(link);
  if (services.add_reference) {
    const ArticleNo referenced =
        services_.article_no_of_file ? services_.article_no_of_file(link.target) : 0;
    services.add_reference(text_.article_number(), text_.title(), referenced);
  }
  mark_active_ = false;
  DrawView();
  return true;
}

bool ArticleView::OtherLinkLeadsTo(ArticleNo article, int except) const {
  const std::vector<LinkSpan>& links = text_.link_index().links();
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (static_cast<int>(i) == except) continue;
    const ArticleNo to =
        services_.article_no_of_file ? services_.article_no_of_file(links[i].target) : 0;
    if (to == article) return true;
  }
  return false;
}

void ArticleView::DeleteCurrentLink() {
  LinkSpan link;
  if (!text_.link_index().GetLink(current_link_, &link)) return;
  const LinkEditResult result = RemoveLinkMarkup(text_, current_link_);
  if (result != LinkEditResult::kOk) {
    Warn(LinkEditMessage(result));
    return;
  }
  const ArticleNo referenced =
      services_.article_no_of_file ? services_.article_no_of_file(link.target) : 0;
  // The reference stands for every link of this text to that article, not for this one alone.
  const bool still_referred = OtherLinkLeadsTo(referenced, current_link_);
  text_.link_index().DeleteLink(current_link_);
  if (!still_referred && services_.commands.remove_reference) {
    services_.commands.remove_reference(text_.article_number(), referenced);
  }
  DrawView();
}

void ArticleView::DeleteAllLinks() {
  const std::string question = services_.commands.program_string
                                   ? services_.commands.program_string(kDeleteAllLinksQuestion)
                                   : std::string();
  if (ui::MessageBox(question, ui::kMfWarning | ui::kMfOKCancel) != ui::kCmOK) return;
  if (text_.link_index().link_count() == 0) return;
  const LinkEditResult result = RemoveAllLinkMarkup(text_);
  if (result != LinkEditResult::kOk) {
    Warn(LinkEditMessage(result));
    return;
  }
  if (services_.commands.remove_reference) {
    for (const LinkSpan& link : text_.link_index().links()) {
      const ArticleNo referenced =
          services_.article_no_of_file ? services_.article_no_of_file(link.target) : 0;
      services_.commands.remove_reference(text_.article_number(), referenced);
    }
  }
  text_.link_index().ClearLinks();
  DrawView();
}

// --- The clipboard ------------------------------------------------------------------------------

void ArticleView::CopyMark() {
  if (TextViewMode() != model::text_view_mode::kCopyMode || !mark_active_) return;
  ui::Editor* clipboard = ui::Editor::clipboard();
  if (clipboard == nullptr) return;
  const std::string text = MarkedText(text_.lines(), mark_);
  if (text.size() > kTransferBufferSize) {
    Warn(kMarkTooLong);
    return;
  }
  if (!clipboard->InsertText(text, true).ok()) {
    Warn(kClipboardFull);
    return;
  }
  SetTextViewMode(model::text_view_mode::kMarkCopied);
}

void ArticleView::SaveClipboard() {
  std::string name = " ";
  if (ui::InputBox(article_texts::kSaveTitle, article_texts::kSaveLabel, name, kSaveNameLength) !=
      ui::kCmOK) {
    return;
  }
  name = TrimSpaces(name);
  ui::Editor* clipboard = ui::Editor::clipboard();
  if (name.empty() || clipboard == nullptr) return;
  const os::MappedPath path = os::MapDosPath(name);
  if (!path.ok) {
    WarnWithDetail(kCannotWrite, path.error);
    return;
  }
  std::string text(clipboard->TextBeforeGap());
  text += clipboard->TextAfterGap();
  const std::string error = ReplaceFile(path.path, os::ToExternal(text));
  if (!error.empty()) WarnWithDetail(kCannotWrite, path.path + ": " + error);
}

// --- The text search ----------------------------------------------------------------------------

void ArticleView::SearchText() {
  std::string text;
  if (ui::InputBox(article_texts::kSearchTitle, article_texts::kSearchLabel, text,
                   kSearchTextLength) != ui::kCmOK) {
    return;
  }
  SearchFor(text);
}

void ArticleView::SearchFor(std::string_view text) {
  if (text.empty()) return;
  LinkIndex& index = text_.link_index();
  index.ClearHits();
  for (const FoundSpan& found : FindText(text_.lines(), text)) index.AddHit(found);
  DrawView();
}

void ArticleView::ShowWordHits(const std::vector<std::string>& words) {
  LinkIndex& index = text_.link_index();
  index.ClearHits();
  const std::vector<FoundSpan> found = FindWordStarts(text_.lines(), words);
  for (const FoundSpan& span : found) index.AddHit(span);
  if (!found.empty()) {
    const FoundSpan& first = found.front();
    // The whole word in view: from the first column when it fits there.
    const int x = first.end_column <= size().x ? 0 : first.start_column - 1;
    ScrollTo(std::clamp(x, 0, kArticleScrollWidth), std::max(0, first.line));
  }
  DrawView();
}

// --- The external editor ------------------------------------------------------------------------

void ArticleView::EditExternally() {
  const os::MappedPath program =
      services_.commands.editor_program ? services_.commands.editor_program() : os::MappedPath{};
  if (!program.ok && !program.error.empty()) {
    WarnWithDetail(kEditorNotStarted, program.error);
    return;
  }
  if (!program.ok || program.path.empty()) {
    Warn(article_texts::kNoEditorPath);
    return;
  }
  // Only texts of the article text store have a row to lock and a store file to export.
  const auto* source = dynamic_cast<const StoreTextSource*>(&text_.source());
  if (source == nullptr) return;
  ui::Program* app = ui::Program::Instance();
  ExternalEditorRun run;
  run.program = program.path;
  if (app != nullptr) {
    run.suspend = [app] { app->Suspend(); };
    run.resume = [app] { app->Resume(); };
  }
  const ExternalEditOutcome outcome = EditWithExternalEditor(
      *source, text_.article_number(), text_.title(), run, services_.commands.store_reporter);
  if (outcome.result == ExternalEditResult::kNotStarted) {
    WarnWithDetail(kEditorNotStarted, outcome.error);
    return;
  }
  if (outcome.result == ExternalEditResult::kEditorFailed) {
    std::string text(kEditorFailed);
    text += " (";
    text += kExitCode;
    text += " " + std::to_string(outcome.exit_code) + ")";
    if (!outcome.kept_file.empty()) {
      text += kEditorFailedKept;
      WarnWithDetail(text, outcome.kept_file);
    } else {
      Warn(text);
    }
    return;
  }
  if (outcome.result != ExternalEditResult::kEdited) return;
  // The edited markup is parsed anew; the view stays where it was in the text.
  ArticleText reopened = OpenText(text_.article_number());
  if (!reopened.loaded()) return;
  // A private addition without an index table has no stored title: it keeps the one it has.
  if (reopened.title().empty()) reopened.set_title(text_.title());
  mark_active_ = false;
  position_history_[static_cast<std::size_t>(history_index_)] = PresentPosition();
  Attach(std::move(reopened));
}

// --- Private additions and the reference list ---------------------------------------------------

std::string AdditionTitle(std::string_view title) {
  std::string out(article_texts::kAdditionPrefix);
  out += '"';
  out += title;
  out += '"';
  return out;
}

void ArticleView::OpenPrivateAddition() {
  ui::Group* desktop = ProgramDesktop();
  if (desktop == nullptr) return;
  std::int32_t article = text_.article_number();
  const std::string title = text_.title();
  ui::Message(desktop, ui::kEvBroadcast, article_cm::kOpenPrivateAddition, &article);
  // The window that opened is in front, so its view answers the query first. When none opened,
  // this view answers, and it must keep its own title; the view the program remembers is only
  // trusted when it is that live view (a remembered one may have closed since).
  ui::View* addition = ui::Message(desktop, ui::kEvBroadcast, article_cm::kQueryArticleView);
  if (addition == nullptr || addition == this) return;
  if (services_.commands.current_article_view &&
      services_.commands.current_article_view() != addition) {
    return;
  }
  std::string given = title;
  ui::Message(addition, ui::kEvCommand, article_cm::kTitleAddition, &given);
}

void ArticleView::TitleAsAddition(std::string_view title) {
  std::string new_title = AdditionTitle(title);
  if (auto* window = dynamic_cast<ui::Window*>(owner())) window->SetTitle(new_title);
  text_.set_title(std::move(new_title));
}

}  // namespace viewer
