// The author's commands of the article view, headless on a real database with stored texts:
// marking with the mouse and the keyboard, links made and deleted with their references, the
// clipboard, the text search and the external editor.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/text_view_mode.h"
#include "platform/streams/cp866.h"
#include "platform/ui/key_codes.h"
#include "tests/common/scratch_dir.h"
#include "tests/viewer/article_commands_fixture.h"
#include "viewer/external_editor.h"
#include "viewer/link_target_dialog.h"
#include "viewer/reference_list.h"

namespace viewer::testing {
namespace {

using namespace streams::literals;

// SetUp stores articles 1 to 5 for this fixture, so a test that needs a text of its own takes
// another number, such as 7, 8 or 9.
constexpr ArticleNo kA = 1;
constexpr ArticleNo kB = 2;
constexpr ArticleNo kC = 3;
constexpr ArticleNo kUnnamed = 4;
constexpr ArticleNo kEdited = 5;

// Displayed: "Read the guide here, then more." with the link "then" on columns 22-25.
const std::vector<std::string> kAlphaLines = {"Read the guide here, {then|c} more.",
                                              "Second line for copying."};

// Shared ground of the command tests. A test opens an article, queues steps with Then and plays
// them with Run. Input pushed in one step is checked in a later one, because the program has to
// take it from the queue first; checks on the stored text mostly follow Run.
class ArticleCommands : public ArticleCommandsTest {
 protected:
  void SetUp() override {
    ArticleCommandsTest::SetUp();
    // A fatal assertion inside Article would leave just that helper. The wrapper makes SetUp stop
    // as well, so no test body starts on half a database.
    ASSERT_NO_FATAL_FAILURE(Article(kA, "Alpha", kAlphaLines, "a"));
    ASSERT_NO_FATAL_FAILURE(Article(kB, "Beta", {"Article B."}, "b"));
    ASSERT_NO_FATAL_FAILURE(Article(kC, "Gamma", {"Article C."}, "c"));
    // The file name is left out on purpose. A link stores its target by file name, as in {then|c},
    // so this article cannot be linked to.
    ASSERT_NO_FATAL_FAILURE(Article(kUnnamed, "Delta", {"No file name."}));
    ASSERT_NO_FATAL_FAILURE(Article(kEdited, "Epsilon", {"Open the editor now."}, "e"));
  }

  static std::vector<std::uint8_t> Repeat(std::uint8_t attr, int n) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(n), attr);
  }

  // F9, then the cursor from column 1 of the top row to `start` for Alt+B and on to `end` for
  // Alt+K; the marking goes on until Enter.
  void KeyboardMark(int start, int end) {
    Key(ui::kKeyF9);
    // The cursor starts on column 1, so start - 1 steps reach `start`. KeyboardMark(10, 14) sends
    // 9 steps, Alt+B, 4 more steps and Alt+K, and the mark holds columns 10 to 14 with both ends
    // included.
    for (int i = 1; i < start; ++i) Key(ui::kKeyRight);
    Key(ui::kKeyAltB);
    for (int i = start; i < end; ++i) Key(ui::kKeyRight);
    Key(ui::kKeyAltK);
  }

  bool NoWorkFilesLeft(ArticleNo n) const {
    // Both names count: the file handed to the editor and its backup must be gone.
    return !std::filesystem::exists(dir.File(WorkFileName(n))) &&
           !std::filesystem::exists(dir.File(WorkBackupName(n)));
  }

  // kMakeLink receives the address of this number, not its value. As a member it stays alive while
  // the queued steps run.
  std::int32_t target_ = 0;
};

// Covers the whole path of a link: mark, target dialog, stored markup, reference row, and a second
// parse of the stored text.
TEST_F(ArticleCommands, RightButtonMarkBecomesALinkToThePickedArticleAndSurvivesReopening) {
  Open(kA);
  // Dragging right leaves the release column out: pressed on 10 and released on 15, the mark
  // covers 10 to 14, the five letters of "guide".
  Then([&] { RightDrag(10, 15, 0); })
      .Then([&] {
        EXPECT_TRUE(view->mark_active());
        EXPECT_EQ(view->mark().start_column, 10);
        EXPECT_EQ(view->mark().end_column, 14);
        EXPECT_EQ(mode, model::text_view_mode::kMarkMayBeLink);
        EXPECT_EQ(Attrs(10, 14, 0), Repeat(kMarkAttr, 5));
        Key(ui::kKeyCtrlL);
      })
      .Then([&] {
        EXPECT_NE(ScreenText().find("Ссылка на статью"), std::string::npos);
        screen.PushText("bet");  // narrows the list to "Beta"
      })
      .Then([&] { Key(ui::kKeyEnter); })
      .Then([&] {
        EXPECT_FALSE(view->mark_active());
        // The link that was current stays current.
        EXPECT_EQ(Attrs(10, 14, 0), Repeat(kLinkAttr, 5));
        // The new link comes first in the text and takes index 0, which moves "then" from index 0
        // to 1. The current index has to move with it, or the highlight would jump to "guide".
        EXPECT_EQ(Attrs(22, 25, 0), Repeat(kCurrentAttr, 4));
      });
  Run();

  EXPECT_EQ(Stored(kA)[0], "Read the {guide|b} here, {then|c} more.");
  // Opening the article again from the source shows that the inserted markup parses back to the
  // same visible line and columns, independent of what the view holds in memory.
  ArticleText reopened = ArticleText::Open(*source, std::string(kTextsContainer), kA);
  ASSERT_EQ(reopened.link_index().link_count(), 2);
  EXPECT_EQ(reopened.lines()[0], "Read the guide here, then more.");
  LinkSpan link;
  ASSERT_TRUE(reopened.link_index().GetLink(0, &link));
  EXPECT_EQ(link.line, 0);
  EXPECT_EQ(link.start_column, 10);
  EXPECT_EQ(link.end_column, 14);
  EXPECT_EQ(link.target, "b");
  // The link must also have left a reference from Alpha to article 2, since the list of referrers
  // is collected from the infto table and not from the open view.
  const model::ReferenceItems referrers = model::CollectReferrers(*infto, *texts, kB);
  ASSERT_EQ(referrers.size(), 1);
  EXPECT_EQ(referrers[0], (model::ReferenceItem{"Alpha", kA}));
}

TEST_F(ArticleCommands, MarkOverTwoLinesBecomesALinkAcrossThem) {
  ASSERT_NO_FATAL_FAILURE(Article(8, "Two", {"first line", "second line"}));
  Open(8);
  target_ = kB;
  // From column 7 of row 0 to column 7 of row 1; the release column is again left out, so the mark
  // ends on column 6 of the second line.
  Then([&] { RightDrag(7, 7, 0, 1); })
      .Then([&] {
        ASSERT_TRUE(view->mark_active());
        // The end column counts on from the start of the first line, without a place for the line
        // break: 10 characters of "first line" plus 6 of the second give 16.
        EXPECT_EQ(view->mark().end_column, 10 + 6);
        Broadcast(article_cm::kMakeLink, &target_);
      })
      .Then([&] {
        // It is the article's first and sole link, so it shows in the current link's colour at
        // once.
        EXPECT_EQ(Attrs(7, 11, 0), Repeat(kCurrentAttr, 5));  // to one cell past the line
        EXPECT_EQ(Attrs(1, 6, 1), Repeat(kCurrentAttr, 6));
      });
  Run();
  // The opening brace stays on the first line, while the target and closing brace go to the
  // second; the number of stored lines does not change.
  EXPECT_EQ(Stored(8), (std::vector<std::string>{"first {line", "second|b} line"}));
}

TEST_F(ArticleCommands, MarkLongerThanTheTransferBufferIsNotCopied) {
  ASSERT_NO_FATAL_FAILURE(Article(8, "Long", std::vector<std::string>(300, std::string(250, 'x'))));
  mode = model::text_view_mode::kCopyMode;
  Open(8);
  ASSERT_TRUE(clipboard->InsertText("kept", true).ok());
  // The mark is set directly, since it runs over far more lines than fit on the screen. Its end
  // column counts through all 300 lines of 250 characters: 75000, above the limit of 65520.
  LinkSpan all;
  all.line = 0;
  all.start_column = 1;
  all.end_column = 300 * 250;
  view->SetMark(all);
  Then([&] { Command(article_cm::kCopyMark); })
      .Then([&] {
        EXPECT_NE(ScreenText().find("длиннее 65520"), std::string::npos);
        Key(ui::kKeyEsc);
      })
      .Then([&] {
        // A refused copy must leave the earlier clipboard text whole and the mode unchanged;
        // kMarkCopied here would claim a copy that never took place.
        EXPECT_EQ(clipboard->Text(), "kept");
        EXPECT_EQ(mode, model::text_view_mode::kCopyMode);
      });
  Run();
}

TEST_F(ArticleCommands, KeyboardMarkWithF9AltBAndAltKBecomesALink) {
  Open(kA);
  // The target goes out directly with the broadcast, so this test needs no dialog.
  target_ = kC;
  Then([&] {
    KeyboardMark(10, 14);
    Key(ui::kKeyEnter);
  })
      .Then([&] {
        EXPECT_TRUE(view->mark_active());
        EXPECT_EQ(view->mark().start_column, 10);
        EXPECT_EQ(view->mark().end_column, 14);
        EXPECT_EQ(mode, model::text_view_mode::kMarkMayBeLink);
        // The cursor belongs to keyboard marking and has to vanish when Enter ends it.
        EXPECT_FALSE(view->GetState(ui::kSfCursorVis));
        Broadcast(article_cm::kMakeLink, &target_);
      })
      .Then([&] { EXPECT_EQ(view->text().link_index().link_count(), 2); });
  Run();
  EXPECT_EQ(Stored(kA)[0], "Read the {guide|c} here, {then|c} more.");
  EXPECT_EQ(References(kC, kA), "1");
}

TEST_F(ArticleCommands, KeyboardMarkOverALinkSaysBadSelectAndStaysInactive) {
  Open(kA);
  // Column 21 is the space before "then"; columns 22 to 24 lie inside the link. Partial overlap is
  // enough for a refusal, and it comes on Alt+K, before Enter is pressed.
  Then([&] { KeyboardMark(21, 24); })
      .Then([&] {
        EXPECT_NE(ScreenText().find("Bad Select"), std::string::npos);
        EXPECT_FALSE(view->mark_active());
        // Esc closes the message and Enter then ends keyboard marking, so the order matters.
        Key(ui::kKeyEsc);
        Key(ui::kKeyEnter);
      })
      .Then([&] {
        EXPECT_EQ(ScreenText().find("Bad Select"), std::string::npos);
        EXPECT_FALSE(view->mark_active());
        EXPECT_EQ(mode, 0);
      });
  Run();
}

TEST_F(ArticleCommands, MarkOverALinkStaysOnlyInCopyModeAndIsCopiedThere) {
  struct Case {
    std::uint16_t mode;
    bool active;
    std::uint16_t mode_after_copy;
    std::string clipboard;
  };
  // Pressed on 20 and released on 27, the mouse covers ", then " on columns 20 to 26, with the
  // link in the middle. In copy mode this mark holds and is copied; in mode 0 it is dropped, so
  // the copy command has nothing to work on.
  const Case cases[] = {
      {model::text_view_mode::kCopyMode, true, model::text_view_mode::kMarkCopied, ", then \r"},
      {0, false, 0, "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    mode = c.mode;
    Open(kA);
    // The text goes in selected, so SelectedText still returns "before" when nothing was copied
    // over it.
    ASSERT_TRUE(clipboard->InsertText("before", true).ok());
    Then([&] { RightDrag(20, 27, 0); })
        .Then([&] {
          EXPECT_EQ(view->mark_active(), c.active);
          EXPECT_EQ(mode, c.mode);
          Command(article_cm::kCopyMark);
        })
        .Then([&] {
          EXPECT_EQ(mode, c.mode_after_copy);
          EXPECT_EQ(clipboard->SelectedText(), c.clipboard);
          // The next round opens a window of its own; this one must be gone by then, or two views
          // would take the commands.
          program.desktop()->Destroy(window);
        });
    Run();
  }
}

TEST_F(ArticleCommands, DragLeftFromColumn20ToColumn10MarksColumns9To20) {
  Open(kA);
  // A drag to the left keeps the press column and takes one column beyond the release: 9 to 20 is
  // 12 cells. A drag to the right leaves its release column out instead.
  Then([&] { RightDrag(20, 10, 0); }).Then([&] {
    EXPECT_TRUE(view->mark_active());
    EXPECT_EQ(view->mark().start_column, 9);
    EXPECT_EQ(view->mark().end_column, 20);
    EXPECT_EQ(Attrs(9, 20, 0), Repeat(kMarkAttr, 12));
    EXPECT_EQ(AttrAt(8, 0), kNormalAttr);
    EXPECT_EQ(AttrAt(21, 0), kNormalAttr);
  });
  Run();
}

TEST_F(ArticleCommands, ADragLeftThroughSeveralMovesMarksFromThePressToTheRelease) {
  Open(kA);
  Then([&] {
    const ui::Point press = Cell(20, 0);
    screen.Press(press.x, press.y, ui::kButtonRight);
    // The moves in between shift just the far end of the mark. The near end stays at the press on
    // column 20, so the result equals that of a single move to column 10.
    for (int column : {17, 14, 10}) {
      const ui::Point at = Cell(column, 0);
      screen.Drag(at.x, at.y, ui::kButtonRight);
    }
    const ui::Point release = Cell(10, 0);
    screen.Release(release.x, release.y);
  }).Then([&] {
    EXPECT_TRUE(view->mark_active());
    EXPECT_EQ(view->mark().start_column, 9);
    EXPECT_EQ(view->mark().end_column, 20);
    EXPECT_EQ(Attrs(9, 20, 0), Repeat(kMarkAttr, 12));
  });
  Run();
}

TEST_F(ArticleCommands, HeldRightButtonBelowTheViewScrollsALinePerRepeatAndMarksOn) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
  ASSERT_NO_FATAL_FAILURE(Article(8, "Long", lines));
  Open(8);
  Then([&] {
    const ui::Point press = Cell(3, 2);
    // A y equal to the view's height is the first row below it. The x of 4 counts from 0 and so
    // means text column 5, which makes the mark stop at column 4.
    const ui::Point below = view->MakeGlobal({4, view->size().y});
    screen.Press(press.x, press.y, ui::kButtonRight);
    // A mouse that is held still sends no moves, so scrolling has to come from the repeats: three
    // of them move the text by three lines.
    for (int i = 0; i < 3; ++i) screen.Auto(below.x, below.y, ui::kButtonRight);
    screen.Release(below.x, below.y);
  }).Then([&] {
    EXPECT_EQ(view->delta().y, 3);
    ASSERT_TRUE(view->mark_active());
    EXPECT_EQ(view->mark().line, 2);
    EXPECT_EQ(view->mark().start_column, 3);
    // Up to column 4 of line 21 (the row under the view, three lines on): lines 2-9 hold
    // 6 characters, lines 10-21 hold 7.
    EXPECT_EQ(view->mark().end_column, 8 * 6 + 12 * 7 - 7 + 4);
  });
  Run();
}

TEST_F(ArticleCommands, KeyboardMarkInCopyModeMayCoverALinkAndIsCopied) {
  mode = model::text_view_mode::kCopyMode;
  Open(kA);
  Then([&] {
    // The same columns give "Bad Select" outside copy mode. Here they are accepted, because
    // copying changes no markup that an overlap could break.
    KeyboardMark(21, 24);
    Key(ui::kKeyEnter);
  })
      .Then([&] {
        EXPECT_EQ(ScreenText().find("Bad Select"), std::string::npos);
        EXPECT_TRUE(view->mark_active());
        EXPECT_EQ(mode, model::text_view_mode::kCopyMode);
        Command(article_cm::kCopyMark);
      })
      .Then([&] { EXPECT_EQ(clipboard->SelectedText(), " the\r"); });
  Run();
}

// Marked lines are joined with CR LF and a single CR closes the whole. What is copied is the
// visible text: "then" comes without its braces and target.
TEST_F(ArticleCommands, CopyGivesTheMarkedBytesWithCarriageReturns) {
  struct Case {
    const char* what;
    int from, from_row, to, to_row;  // the mouse on text column `to` marks up to to - 1
    std::string bytes;
  };
  const Case cases[] = {
      {"columns 5 to 9 of one line", 5, 1, 10, 1, "nd li\r"},
      {"column 5 to column 3 of the next line", 5, 0, 4, 1, " the guide here, then more.\r\nSec\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy leaves the mode at kMarkCopied, so copy mode has to be set again before the second
    // round.
    mode = model::text_view_mode::kCopyMode;
    Open(kA);
    Then([&] {
      const ui::Point a = Cell(c.from, c.from_row);
      const ui::Point b = Cell(c.to, c.to_row);
      screen.Press(a.x, a.y, ui::kButtonRight);
      screen.Auto(b.x, b.y, ui::kButtonRight);
      screen.Release(b.x, b.y);
    }).Then([&] {
        Command(article_cm::kCopyMark);
      }).Then([&] {
      EXPECT_EQ(clipboard->SelectedText(), c.bytes);
      program.desktop()->Destroy(window);
    });
    Run();
  }
}

TEST_F(ArticleCommands, CopyOutsideCopyModeDoesNothing) {
  Open(kA);
  ASSERT_TRUE(clipboard->InsertText("kept", true).ok());
  Then([&] { RightDrag(1, 5, 1); })
      .Then([&] {
        // Without an active mark the copy would do nothing anyway, and the checks below would
        // prove nothing about the mode.
        ASSERT_TRUE(view->mark_active());
        Command(article_cm::kCopyMark);
      })
      .Then([&] {
        EXPECT_EQ(clipboard->Text(), "kept");
        EXPECT_EQ(mode, model::text_view_mode::kMarkMayBeLink);
      });
  Run();
}

TEST_F(ArticleCommands, SearchForLatinPFindsCapitalPAndItsCyrillicLookAlikes) {
  // Latin p, Cyrillic small and capital er, and Latin P stand on columns 1, 3, 5 and 7. The spaces
  // between them must keep the normal colour.
  ASSERT_NO_FATAL_FAILURE(Article(9, "Letters", {std::string("p р Р P"_cp)}));
  Open(9);
  Then([&] { Broadcast(article_cm::kTextSearch); })
      .Then([&] {
        EXPECT_NE(ScreenText().find("Найти:"), std::string::npos);
        screen.PushText("p");
        Key(ui::kKeyEnter);
      })
      .Then([&] {
        EXPECT_EQ(view->text().link_index().hit_count(), 4);
        EXPECT_EQ(Attrs(1, 7, 0),
                  (std::vector<std::uint8_t>{kFoundAttr, kNormalAttr, kFoundAttr, kNormalAttr,
                                             kFoundAttr, kNormalAttr, kFoundAttr}));
      });
  Run();
}

TEST_F(ArticleCommands, WordHitsAreMarkedAsFoundAndTheFirstIsScrolledToTheTop) {
  std::vector<std::string> lines(80, "filler line");
  lines[25] = std::string("Здесь {таблица|Target} и Таблицы"_cp);
  lines[30] = std::string("ещё таблица"_cp);
  ASSERT_NO_FATAL_FAILURE(Article(9, "Words", lines));
  Open(9);
  Then([&] { view->ShowWordHits({std::string("ТАБЛИЦ"_cp)}); }).Then([&] {
    EXPECT_EQ(view->delta().y, 25);
    EXPECT_EQ(view->text().link_index().hit_count(), 3);
    // Over the link's visible text (the current link) the found colour shows, as for the text
    // search.
    EXPECT_EQ(Attrs(6, 13, 0),
              (std::vector<std::uint8_t>{kNormalAttr, kFoundAttr, kFoundAttr, kFoundAttr,
                                         kFoundAttr, kFoundAttr, kFoundAttr, kCurrentAttr}));
    EXPECT_EQ(Attrs(16, 17, 0), (std::vector<std::uint8_t>{kNormalAttr, kFoundAttr}));
    EXPECT_EQ(Attrs(22, 23, 0), (std::vector<std::uint8_t>{kFoundAttr, kNormalAttr}));
  });
  Run();
}

TEST_F(ArticleCommands, ExternalEditorsMarkupShowsAsLinksAndItsFilesAreRemoved) {
  Open(kEdited);
  Then([&] { Command(article_cm::kExternalEditor); }).Then([&] {
    // The screen must be back with the program once the editor has ended, or nothing could be
    // drawn.
    EXPECT_FALSE(screen.Suspended());
    ASSERT_EQ(view->text().link_index().link_count(), 1);
    EXPECT_EQ(view->text().lines()[0], "Open the editor now.");
    EXPECT_EQ(Attrs(10, 15, 0), Repeat(kCurrentAttr, 6));
    EXPECT_EQ(AttrAt(16, 0), kNormalAttr);
  });
  Run();
  // The markup from the editor's file is stored as it came, and the view shows it without braces.
  EXPECT_EQ(Stored(kEdited), (std::vector<std::string>{"Open the {editor|b} now."}));
  EXPECT_TRUE(NoWorkFilesLeft(kEdited));
}

TEST_F(ArticleCommands, EditorThatCannotStartIsShownAndTheStoredTextStays) {
  // Names a program that does not exist in the scratch directory, so the start itself fails.
  editor = {true, dir.File("no-such-editor"), ""};
  Open(kEdited);
  Then([&] { Command(article_cm::kExternalEditor); }).Then([&] {
    EXPECT_NE(ScreenText().find("Редактор не запускается"), std::string::npos);
    Key(ui::kKeyEsc);
  });
  Run();
  EXPECT_EQ(Stored(kEdited), (std::vector<std::string>{"Open the editor now."}));
  // The failed start must clean up as well, not just a finished edit.
  EXPECT_TRUE(NoWorkFilesLeft(kEdited));
}

TEST_F(ArticleCommands, WithoutAnEditorPathNothingButTheMessageHappens) {
  editor = {};
  Open(kEdited);
  Then([&] { Command(article_cm::kExternalEditor); }).Then([&] {
    EXPECT_NE(ScreenText().find("Не задан путь к редактору."), std::string::npos);
    // Checked while the message is still up: with no editor to run, no work file may be lying
    // there at that moment.
    EXPECT_TRUE(NoWorkFilesLeft(kEdited));
    Key(ui::kKeyEsc);
  });
  Run();
}

TEST_F(ArticleCommands, DeletingALinkKeepsItsTextAndItsReferenceGoesWithTheLastLinkThere) {
  ASSERT_NO_FATAL_FAILURE(Article(7, "Links", {"{one|b} and {two|b} and {three|c}"}));
  // The rows say that articles 2 and 3 are referred to by article 7. One row serves both links to
  // article 2, so it may go when the second of them is deleted, not before.
  Sql("INSERT INTO infto VALUES (2, 7, 'Links'), (3, 7, 'Links')");
  Open(7);
  Then([&] { Broadcast(article_cm::kDeleteLink); })
      .Then([&] {
        EXPECT_EQ(Stored(7)[0], "one and {two|b} and {three|c}");
        EXPECT_EQ(References(kB, 7), "1");  // "two" still leads there
        EXPECT_EQ(view->text().link_index().link_count(), 2);
        // Index 0 now means "two", which moved up when "one" went. The same broadcast therefore
        // deletes the next link without any key in between.
        EXPECT_EQ(view->current_link(), 0);
        Broadcast(article_cm::kDeleteLink);
      })
      .Then([&] {
        EXPECT_EQ(Stored(7)[0], "one and two and {three|c}");
        EXPECT_EQ(References(kB, 7), "0");
        EXPECT_EQ(References(kC, 7), "1");
        EXPECT_EQ(view->text().lines()[0], "one and two and three");
      });
  Run();
}

TEST_F(ArticleCommands, DeletingAllLinksAsksFirstAndTakesTheReferences) {
  ASSERT_NO_FATAL_FAILURE(Article(7, "Links", {"{one|b} and", "{two|c}"}));
  Sql("INSERT INTO infto VALUES (2, 7, 'Links'), (3, 7, 'Links')");
  Open(7);
  Then([&] { Broadcast(article_cm::kDeleteAllLinks); })
      .Then([&] {
        EXPECT_NE(ScreenText().find("Delete all links?"), std::string::npos);
        Key(ui::kKeyEsc);
      })
      .Then([&] {
        EXPECT_EQ(Stored(7)[0], "{one|b} and");
        EXPECT_EQ(view->text().link_index().link_count(), 2);
        // Esc left everything as it was, so the question has to be raised again. The answer waits
        // for the next step, when the question is on the screen.
        Broadcast(article_cm::kDeleteAllLinks);
      })
      .Then([&] { Key(ui::kKeyEnter); })
      .Then([&] {
        EXPECT_EQ(Stored(7), (std::vector<std::string>{"one and", "two"}));
        EXPECT_EQ(view->text().link_index().link_count(), 0);
        EXPECT_EQ(SqlValue("SELECT count(*) FROM infto WHERE ArticleNo = 7"), "0");
      });
  Run();
}

TEST_F(ArticleCommands, LinkToAnArticleWithoutAFileNameIsRefusedAndTheMarkStays) {
  Open(kA);
  target_ = kUnnamed;
  Then([&] { RightDrag(10, 15, 0); })
      .Then([&] { Broadcast(article_cm::kMakeLink, &target_); })
      .Then([&] {
        EXPECT_NE(ScreenText().find("нет имени файла"), std::string::npos);
        Key(ui::kKeyEsc);
      })
      .Then([&] { EXPECT_TRUE(view->mark_active()); });
  Run();
  // The refusal comes before anything is written: neither the text nor the reference table may
  // show a trace of the link.
  EXPECT_EQ(Stored(kA), kAlphaLines);
  EXPECT_EQ(SqlValue("SELECT count(*) FROM infto"), "0");
}

TEST_F(ArticleCommands, PickingNoTargetMakesNoLink) {
  Open(kA);
  Then([&] { RightDrag(10, 15, 0); })
      .Then([&] { Key(ui::kKeyCtrlL); })
      .Then([&] { Key(ui::kKeyEsc); })
      .Then([&] { EXPECT_TRUE(view->mark_active()); });
  // Leaving the dialog with Esc keeps the mark, so another target can be picked for it without
  // marking again.
  Run();
  EXPECT_EQ(Stored(kA), kAlphaLines);
}

TEST_F(ArticleCommands, ReferencesBroadcastShowsTheReferrersOfTheArticleShown) {
  Open(kB);
  // The broadcast carries no number; the view supplies that of the article it shows.
  Then([&] { Broadcast(article_cm::kShowReferrers); });
  Run();
  EXPECT_EQ(referrers_shown, (std::vector<ArticleNo>{kB}));
}

TEST_F(ArticleCommands, SavedClipboardIsTheClipboardsTextInTheExternalCharset) {
  struct Case {
    const char* charset;
    std::string bytes;
  };
  // The clipboard holds code page 866 and the file is written in UTF-8 unless the variable names
  // another charset. Line ends pass through unchanged in both cases.
  const Case cases[] = {
      {nullptr, "Привет\r\nmir\r"},
      {"cp866", std::string("Привет\r\nmir\r"_cp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset == nullptr ? "default" : c.charset);
    // The environment belongs to the whole process. The default round clears a value set from
    // outside, and the end of the test clears the one set here.
    if (c.charset == nullptr) {
      ::unsetenv("VANTARO_CHARSET");
    } else {
      ::setenv("VANTARO_CHARSET", c.charset, 1);
    }
    // At 21 bytes the old content is longer than either result (18 and 12 bytes), so a file that
    // is overwritten but not shortened would show its old tail.
    test_support::WriteFileBytes(dir.File("saved.txt"), "an older, longer file");
    Open(kA);
    ASSERT_TRUE(clipboard->InsertText("Привет\r\nmir\r"_cp, true).ok());
    Then([&] { Command(article_cm::kSaveClipboard); })
        .Then([&] {
          EXPECT_NE(ScreenText().find("ведите полное имя файла:"), std::string::npos);
          screen.PushText("saved.txt");
          Key(ui::kKeyEnter);
        })
        .Then([&] { program.desktop()->Destroy(window); });
    Run();
    EXPECT_EQ(test_support::ReadFileBytes(dir.File("saved.txt")), c.bytes);
  }
  ::unsetenv("VANTARO_CHARSET");
}

// Answers broadcast 175 as the article window does: opens the private addition.
class AdditionOpener : public ui::View {
 public:
  explicit AdditionOpener(std::function<void(ArticleNo)> open)
      : ui::View(ui::Rect(0, 0, 1, 1)), open_(std::move(open)) {
    SetEventMask(event_mask() | ui::kEvBroadcast);
  }
  void HandleEvent(ui::Event& event) override {
    if (event.what == ui::kEvBroadcast &&
        event.message.command == article_cm::kOpenPrivateAddition) {
      ClearEvent(event);
      open_(*static_cast<const std::int32_t*>(event.message.info_ptr));
    }
  }

 private:
  std::function<void(ArticleNo)> open_;
};

TEST_F(ArticleCommands, PrivateAdditionIsTitledAfterItsArticleAndNoneLeavesTheTitleAlone) {
  Open(kA);
  // Open points `view` at the newest article, so the first one is kept here to check its title
  // afterwards.
  ArticleView* article = view;
  Then([&] { Command(article_cm::kOpenAddition); })
      .Then([&] {
        // Nothing answered 175: the article keeps its own title.
        EXPECT_EQ(article->text().title(), "Alpha");
        program.desktop()->Insert(std::make_unique<AdditionOpener>([this](ArticleNo n) {
          Open(n == kA ? kB : 0);  // article B stands in for A's private addition
        }));
        Command(article_cm::kOpenAddition);
      })
      .Then([&] {
        // Had no second article opened, `view` would still be the first, and the title checks
        // below would look at the wrong one.
        ASSERT_NE(view, article);
        EXPECT_EQ(view->text().title(), std::string("Дополнение к \"Alpha\""_cp));
        EXPECT_NE(ScreenText().find("Дополнение к \"Alpha\""), std::string::npos);
        EXPECT_EQ(article->text().title(), "Alpha");
      });
  Run();
}

TEST(LinkCandidates, EachArticleOnceByTitleWithoutWithdrawnCards) {
  tables::testing::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir.path()));
  tables::testing::Station station;
  ASSERT_EQ(station.Open(tables::testing::LocalSettings(), dir.path()), tables::code::kOk);
  std::unique_ptr<tables::Cursor> carts = station.OpenCursor("carts");
  ASSERT_EQ(tables::testing::AddCard(*carts, 1, 10, "Zeta"), tables::code::kOk);
  ASSERT_EQ(tables::testing::AddCard(*carts, 1, 11, "Alpha"), tables::code::kOk);
  ASSERT_EQ(tables::testing::AddCard(*carts, 1, -12, "Withdrawn"), tables::code::kOk);
  ASSERT_EQ(tables::testing::AddCard(*carts, 2, 10, "Zeta again"), tables::code::kOk);
  ASSERT_EQ(tables::testing::AddCard(*carts, 2, 13, "Alpha"), tables::code::kOk);
  // Articles are told apart by number, not title: both "Alpha" entries stay, ordered 11 before 13.
  // Article 10 has two cards and keeps the title of the first, and the negative number drops out.
  EXPECT_EQ(LinkCandidates(*carts),
            (std::vector<LinkCandidate>{{"Alpha", 11}, {"Alpha", 13}, {"Zeta", 10}}));
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// The dialog alone, over a fixed list: typing narrows it, the mouse picks.
class LinkTargetDialogTest : public ::testing::Test {
 protected:
  int RowOf(std::string_view utf8) const {
    for (int y = 0; y < screen.Rows(); ++y) {
      if (screen.Text(y).find(utf8) != std::string::npos) return y;
    }
    return -1;
  }
  // The cell where `utf8` begins on `row`: the characters before it, not their UTF-8 bytes.
  int ColumnOf(int row, std::string_view utf8) const {
    // `utf8` must be on the row, so callers find the row with RowOf first and stop on -1.
    const std::string text = screen.Text(row);
    const std::size_t at = text.find(utf8);
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a frame character of
    // three bytes before the title adds one cell, not three.
    int column = 0;
    for (std::size_t i = 0; i < at; ++i)
      column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return column;
  }

  // The order of these members matters: the program is built on the screen, so the screen must
  // exist before it and outlive it.
  ui::TestScreen screen{80, 25};
  ui::testing::ScriptedProgram program{screen};
  // The dialog belongs to the fixture, so it can still be asked for its focused article after it
  // has closed.
  LinkTargetDialog dialog{{{"Alpha", 1}, {"Beta", 2}, {"Gamma", 3}, {"Omega", 4}}};
  std::uint16_t ended = 0;
};

TEST_F(LinkTargetDialogTest, DoubleClickPicksTheTitleUnderTheMouse) {
  // ExecuteDialog returns when the dialog ends. The later steps run while this one is still
  // waiting, and `ended` gets its value last.
  program.Then([&] { ended = program.ExecuteDialog(&dialog); }).Then([&] {
    const int row = RowOf("Gamma");
    ASSERT_GE(row, 0);
    screen.DoubleClick(ColumnOf(row, "Gamma") + 1, row);
  });
  program.RunScript();
  EXPECT_EQ(ended, ui::kCmOK);
  EXPECT_EQ(dialog.FocusedArticle(), std::optional<ArticleNo>(3));
}

TEST_F(LinkTargetDialogTest, TypingKeepsTheTitlesHoldingTheTextInAnyCase) {
  // "MEG" sits in the middle of "Omega" and in other case, so a match is not tied to the start of
  // a title. The "x" then extends the text to "MEGx", which no title holds.
  program.Then([&] { ended = program.ExecuteDialog(&dialog); })
      .Then([&] { screen.PushText("MEG"); })
      .Then([&] {
        EXPECT_EQ(dialog.ShownTitles(), (std::vector<std::string>{"Omega"}));
        screen.PushText("x");
      })
      .Then([&] {
        EXPECT_TRUE(dialog.ShownTitles().empty());
        EXPECT_EQ(dialog.FocusedArticle(), std::nullopt);
        // Enter on an empty list must not bring up an article, least of all one from before the
        // narrowing.
        screen.PushKey(ui::kKeyEnter);
      });
  program.RunScript();
  EXPECT_EQ(dialog.FocusedArticle(), std::nullopt);
}

}  // namespace
}  // namespace viewer::testing
