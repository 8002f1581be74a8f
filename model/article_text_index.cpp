/*
 * Feeds the word index from the stored article texts and checks it against them. Update opens the
 * store file and hands the engine WordsOf as a callback, which loads a text, passes its lines
 * through the show function, then folds and joins the words. Verify runs the same WordsOf over the
 * rows of the table and compares word counts and digests with what the index holds. Both open the
 * store for the length of their run and share the cursor given to Open.
 */
#include "model/article_text_index.h"

#include <algorithm>
#include <utility>

#include "model/text_words.h"
#include "platform/streams/cp866.h"

namespace model {
namespace {

using namespace streams::literals;
using tables::ResultCode;
namespace code = tables::code;
using Words = tables::WordIndex::ArticleWords;

// The index takes its words as one UTF-8 string separated by single spaces, while the folded words
// are in code page 866.
std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined.push_back(' ');
    joined += streams::Cp866ToUtf8(word);
  }
  return joined;
}

}  // namespace

ResultCode ArticleTextIndex::Open(tables::Database& database, tables::Cursor& texts,
                                  std::string store_file, ShowLines show,
                                  std::unique_ptr<ArticleTextIndex>* out) {
  std::unique_ptr<tables::WordIndex> words;
  const ResultCode rc = tables::WordIndex::Open(database, TextWordsDefinition(), &words);
  if (rc != code::kOk) return rc;
  std::unique_ptr<ArticleTextIndex> index(
      new ArticleTextIndex(texts, std::move(store_file), std::move(show)));
  // The output pointer is set only after the engine's index has opened, so a failed Open leaves it
  // as it was.
  index->words_ = std::move(words);
  *out = std::move(index);
  return code::kOk;
}

ResultCode ArticleTextIndex::Create(tables::Database& database) {
  return tables::WordIndex::Create(database, TextWordsDefinition());
}

void ArticleTextIndex::OpenStore() {
  std::unique_ptr<StoreFile> file;
  // Dropping the old store first means that a failed open leaves store_ null, which WordsOf reads
  // as "no text".
  store_.reset();
  if (StoreFile::Open(texts_, store_file_, StoreFile::Mode::kRead, StoreFile::Missing::kFail, &file)
          .ok()) {
    store_ = std::make_unique<TextStore>(texts_, std::move(file));
  }
}

ResultCode ArticleTextIndex::WordsOf(ArticleNo article, Words* out) {
  // No text is the starting answer, so the early returns below need to set the kind only when they
  // mean something else.
  out->kind = Words::Kind::kNoText;
  out->words.clear();
  if (store_ == nullptr) return code::kOk;
  TextStore::Loaded loaded = store_->Load(article);
  switch (loaded.outcome) {
    case TextStore::LoadOutcome::kLoaded:
      break;
    case TextStore::LoadOutcome::kLocked:
      out->kind = Words::Kind::kLater;
      return code::kOk;
    case TextStore::LoadOutcome::kFailed:
      // The cursor's own error is preferred; when it has none, an I/O error stands in, so that a
      // failed load is never returned as kOk.
      return texts_.last_result() != code::kOk ? texts_.last_result() : code::kIoError;
    case TextStore::LoadOutcome::kNotFound:
    // A missing or damaged text counts as having no words and is no error, so one bad article does
    // not stop the whole run.
    case TextStore::LoadOutcome::kDamaged:
      return code::kOk;
  }
  std::vector<std::string> lines = LinesOf(*loaded.object);
  if (show_) show_(lines);
  out->kind = Words::Kind::kWords;
  out->words = Joined(FoldedWords(lines));
  return code::kOk;
}

ResultCode ArticleTextIndex::Update(Progress& progress) {
  std::int64_t pending = 0;
  // With nothing logged this returns kOk before the store is opened or a progress title is shown.
  if (ResultCode rc = words_->Pending(&pending); rc != code::kOk || pending == 0) return rc;
  OpenStore();
  ProgressSteps steps(progress, "Индексация текстов..."_cp);
  const ResultCode rc =
      words_->Update([this](std::int32_t article, Words* out) { return WordsOf(article, out); },
                     [&steps](std::int64_t done, std::int64_t total) { steps(done, total); });
  // The store is closed whether or not the update succeeded.
  store_.reset();
  return rc;
}

ResultCode ArticleTextIndex::Pending(std::int64_t* count) { return words_->Pending(count); }

ResultCode ArticleTextIndex::Cards(const std::vector<std::string>& words,
                                   std::vector<tables::CardKey>* out) {
  std::vector<std::string> utf8;
  utf8.reserve(words.size());
  // The query words must be in the same encoding as Joined gives the index, or Cyrillic words
  // would never match.
  for (const std::string& word : words) utf8.push_back(streams::Cp866ToUtf8(word));
  return words_->Cards(utf8, out);
}

// Works as a merge of two lists ascending by article number, with r as the position in recorded.
// With recorded 2, 5, 7 and texts 5, 6: 2 is reported as surplus, 5 is compared, 6 is missing from
// the index, and 7 is reported by the loop after the walk.
ResultCode ArticleTextIndex::Verify(tables::IndexReport* report, Progress& progress) {
  using Held = tables::WordIndex::Held;
  std::vector<Held> recorded;
  std::vector<Held> indexed;
  std::int64_t superseded = 0;
  if (ResultCode rc = words_->ReadBack(&recorded, &indexed, &superseded); rc != code::kOk) {
    return rc;
  }
  report->documents = static_cast<std::int64_t>(recorded.size());

  // The articles of "texts", in order of number.
  std::vector<ArticleNo> articles;
  // The numbers are collected before any text is loaded, because the store works over this same
  // cursor and would disturb the walk.
  ResultCode rc = texts_.ReadOnlyFields({1});
  if (rc == code::kOk) rc = texts_.GoToBegin();
  while (rc == code::kOk && (rc = texts_.Next()) == code::kOk) {
    rc = texts_.ReadCurrent();
    std::int32_t article = 0;
    bool blank = false;
    if (rc == code::kOk) rc = texts_.record().GetInt32(1, &article, &blank);
    if (rc == code::kOk) articles.push_back(article);
  }
  // The full field list is restored before the result is checked, so the cursor is usable again
  // after an error too.
  texts_.ReadAllFields();
  // The loop ends only on a result other than kOk, and reaching the end of the table is the normal
  // one.
  if (rc != code::kEndOfTable) return rc;
  rc = code::kOk;

  constexpr int kExamples = 10;
  int problems = 0;
  auto problem = [&](const std::string& text) {
    // Counts every problem but keeps the first ten texts; with 13 problems the report gets ten of
    // them and then the line with the total.
    if (++problems <= kExamples) report->problems.push_back(text);
  };
  OpenStore();
  progress.Start("Проверка индекса текстов..."_cp, static_cast<std::int32_t>(articles.size()));
  std::size_t r = 0;
  for (ArticleNo article : articles) {
    progress.Step();
    Words words;
    // A break here still passes through Finish and the closing of the store before the error is
    // returned.
    if (rc = WordsOf(article, &words); rc != code::kOk) break;
    while (r < recorded.size() && recorded[r].article < article) {
      problem("the text index holds article " + std::to_string(recorded[r].article) +
              ", which texts lacks");
      ++r;
    }
    // Worked out for locked articles as well, so that r moves past their entry and it is not later
    // taken for surplus.
    const bool held = r < recorded.size() && recorded[r].article == article;
    const std::string name = "article " + std::to_string(article);
    if (words.kind == Words::Kind::kLater) {
      report->notes.push_back(name + " is held by another station and was not checked");
    } else if (words.kind == Words::Kind::kNoText) {
      if (held) problem("the text index holds words of " + name + ", which has no text");
    } else if (!held) {
      problem(name + " is missing from the text index");
    } else {
      Held expected;
      expected.words = tables::WordsCount(words.words);
      expected.digest = tables::WordsDigest(words.words);
      // The recorded digest is compared first: if it differs, the index is behind the text. Only
      // when it agrees does a difference in indexed, which runs parallel to recorded, point to the
      // FTS side.
      if (recorded[r].words != expected.words || recorded[r].digest != expected.digest) {
        problem("the text index holds old words of " + name);
      } else if (indexed[r].words != expected.words || indexed[r].digest != expected.digest) {
        problem("the FTS index lacks words of " + name + " that engine_text_docs records");
      }
    }
    if (held) ++r;
  }
  progress.Finish();
  store_.reset();
  if (rc != code::kOk) return rc;
  for (; r < recorded.size(); ++r) {
    problem("the text index holds article " + std::to_string(recorded[r].article) +
            ", which texts lacks");
  }
  if (problems > kExamples) {
    report->problems.push_back(std::to_string(problems) + " problems in all in the text index");
  }
  std::string structure;
  if (words_->CheckStructure(&structure) != code::kOk) {
    report->problems.push_back("the FTS index of engine_words is damaged: " + structure);
  }
  if (superseded > 0) {
    report->notes.push_back(std::to_string(superseded) +
                            " superseded documents in the text index (vantdb index rebuild drops "
                            "them)");
  }
  std::int64_t pending = 0;
  if (words_->Pending(&pending) == code::kOk && pending > 0) {
    report->notes.push_back(std::to_string(pending) +
                            " article changes logged meanwhile, not yet in the text index");
  }
  return code::kOk;
}

}  // namespace model
