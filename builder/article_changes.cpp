/*
 * Carries out each change to articles and topics as a callback handed to RunLockedChange together
 * with the locks it needs. The callback tests the input and returns a refusal text before it
 * writes; after that, the first result code other than kOk ends the work. Rows go through the
 * record buffer of their cursor, so the helpers clear or reread it before they fill fields. Topic
 * files change by an edit function run on a table read under the lock, and the menu is rebuilt
 * once that locked work has succeeded.
 */
#include "builder/article_changes.h"

#include <memory>
#include <set>

#include "builder/link_names.h"
#include "builder/messages.h"
#include "model/references.h"
#include "model/text_store.h"
#include "model/topic_card_set.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "tools/vekodra/vekodra.h"
#include "viewer/link_markup.h"

namespace builder {

namespace code = tables::code;

namespace {

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);

// The work of a locked change failed; the layers below have said why (or *refusal does).
constexpr tables::ResultCode kWorkFailed = code::kInterrupted;

// Sets the message and gives back the failure code in one expression, so that a check can end the
// locked work with a single return.
tables::ResultCode Refuse(std::string* refusal, std::string text) {
  *refusal = std::move(text);
  return kWorkFailed;
}

// Puts `key` (field 1) and `value` (field 2) into a two-field table as a new row.
tables::ResultCode InsertPair(tables::Cursor& cursor,
                              const std::function<tables::ResultCode(tables::Record&)>& put) {
  // The cursor's record also serves searches and reads, so it is emptied first; otherwise a field
  // `put` does not set could carry over from an earlier row.
  cursor.record().Clear();
  const tables::ResultCode rc = put(cursor.record());
  return rc == code::kOk ? cursor.Insert() : rc;
}

std::unique_ptr<model::CardRecord> CardOf(std::int16_t topic, ArticleNo article,
                                          std::string_view title, std::string_view info1,
                                          std::string_view info2, const model::CardDate& date) {
  // The card exists in memory alone until the caller passes it to TopicCardSet::AppendCard.
  auto card = std::make_unique<model::CardRecord>(topic, article);
  card->SetTitle(title);
  card->SetInfo1(info1);
  card->SetInfo2(info2);
  card->SetDate(date);
  return card;
}

// The distinct articles the links of `lines` lead to, in the order first met.
std::vector<ArticleNo> LinkedArticles(tables::Cursor& filename,
                                      const std::vector<std::string>& lines) {
  std::vector<ArticleNo> targets;
  std::set<ArticleNo> seen;
  for (const viewer::MarkedLink& link : viewer::FindLinks(lines)) {
    const std::optional<ArticleNo> target = ArticleOfName(filename, link.span.target);
    // Unknown names and the number 0 give no target, and the set drops repeats by number, not by
    // name: links that resolve to 7, 0, 9, 7 yield 7, 9.
    if (target.has_value() && *target != 0 && seen.insert(*target).second) {
      targets.push_back(*target);
    }
  }
  return targets;
}

// Gives the "texts" row of `article` (when there is one) and the references it makes `title`.
tables::ResultCode Retitle(const BuilderTables& tables, ArticleNo article, std::string_view title) {
  tables::Cursor& texts = *tables.texts;
  texts.record().Clear();
  tables::ResultCode rc = texts.record().PutInt32(1, article);
  if (rc == code::kOk) rc = texts.Search(kFirstMatch, 1);
  if (rc == code::kOk) {
    // The row is read in full before field 5 is set, so that the update writes its other fields
    // back as they were.
    rc = texts.ReadCurrent();
    if (rc == code::kOk) rc = texts.record().PutText(5, title);
    if (rc == code::kOk) rc = texts.UpdateCurrent();
    if (rc != code::kOk) return rc;
  } else if (rc != code::kRecordNotFound) {
    // A missing "texts" row is passed over, but another code ends the work before the references
    // are touched.
    return rc;
  }
  tables::Cursor& infto = *tables.infto;
  rc = infto.GoToBegin();
  // Next comes before the first read because GoToBegin does not itself supply a row. The scan
  // compares field 2, the referring article, and ends with kEndOfTable, which the return turns
  // into kOk; a failure inside the body ends the loop and is returned as it is.
  while (rc == code::kOk && (rc = infto.Next()) == code::kOk) {
    rc = infto.ReadCurrent();
    std::int32_t referring = 0;
    bool blank = false;
    if (rc == code::kOk) rc = infto.record().GetInt32(2, &referring, &blank);
    if (rc == code::kOk && referring == article) {
      rc = infto.record().PutText(3, title);
      if (rc == code::kOk) rc = infto.UpdateCurrent();
    }
  }
  return rc == code::kEndOfTable ? code::kOk : rc;
}

// Deletes the references that `article` makes.
tables::ResultCode DeleteReferencesOf(tables::Cursor& infto, ArticleNo article) {
  tables::ResultCode rc = infto.GoToBegin();
  while (rc == code::kOk && (rc = infto.Next()) == code::kOk) {
    rc = infto.ReadCurrent();
    std::int32_t referring = 0;
    bool blank = false;
    if (rc == code::kOk) rc = infto.record().GetInt32(2, &referring, &blank);
    // Field 2 is the article that makes the reference, so references from other articles to this
    // one stay.
    if (rc == code::kOk && referring == article) rc = infto.DeleteCurrent();
  }
  return rc == code::kEndOfTable ? code::kOk : rc;
}

}  // namespace

std::vector<std::string> UnknownLinkTargets(tables::Cursor& filename,
                                            const std::vector<std::string>& lines,
                                            std::string_view own_name) {
  std::vector<std::string> unknown;
  std::set<std::string> seen;
  for (const viewer::MarkedLink& link : viewer::FindLinks(lines)) {
    const std::string& target = link.span.target;
    // The article's own name has no row yet when a new article is being checked, so it is let
    // through here; CreateArticle adds that row itself.
    if (target == own_name || !seen.insert(target).second) continue;
    if (!ArticleOfName(filename, target).has_value()) unknown.push_back(target);
  }
  return unknown;
}

ChangeOutcome CreateArticle(const BuilderTables& tables, const NewArticle& article) {
  const std::vector<NeededLock> locks = {
      {tables.carts, 2}, {tables.texts, 1}, {tables.filename, 1}, {tables.numfile, 1}};
  return RunLockedChange(
      *tables.database, locks,
      [&](const model::Reporter& reporter, std::string* refusal) -> tables::ResultCode {
        // A title of blanks alone counts as empty.
        if (TrimBlanks(article.title).empty()) {
          return Refuse(refusal, std::string(text::kEnterTitle));
        }
        if (article.topics.empty()) {
          return Refuse(refusal, std::string(text::kPickAtLeastOne));
        }
        if (std::string problem = ArticleNumberProblem(tables, article.number); !problem.empty()) {
          return Refuse(refusal, problem);
        }
        if (std::string problem = LinkNameProblem(article.link_name); !problem.empty()) {
          return Refuse(refusal, problem);
        }
        if (const std::optional<ArticleNo> owner =
                ArticleOfName(*tables.filename, article.link_name)) {
          return Refuse(refusal, text::NameTaken(article.link_name, *owner));
        }
        if (article.lines.size() > static_cast<std::size_t>(streams::kMaxCollectionSize)) {
          return Refuse(refusal, std::string(text::kTooManyLines));
        }
        for (const std::string& line : article.lines) {
          // A line of 255 bytes still passes; 256 is refused. The test stands before SaveText, so
          // a long line stops the change while nothing has been written.
          if (line.size() > 255) {
            return Refuse(refusal, std::string(text::kLineTooLong));
          }
        }

        const streams::Status saved = model::SaveText(article.lines, article.number, tables.texts,
                                                      tables.store_file, article.title, reporter);
        // SaveText was given the reporter, so the failure goes back without a refusal text of its
        // own.
        if (!saved.ok()) return kWorkFailed;
        tables::ResultCode rc = InsertPair(*tables.filename, [&](tables::Record& r) {
          tables::ResultCode put = r.PutText(1, article.link_name);
          return put == code::kOk ? r.PutInt32(2, article.number) : put;
        });
        if (rc == code::kOk) {
          // The same pair is stored the other way round: "filename" leads from name to number,
          // "numfile" from number to name.
          rc = InsertPair(*tables.numfile, [&](tables::Record& r) {
            tables::ResultCode put = r.PutInt32(1, article.number);
            return put == code::kOk ? r.PutText(2, article.link_name) : put;
          });
        }
        // References a former article of this number left behind would keep its title.
        if (rc == code::kOk) rc = DeleteReferencesOf(*tables.infto, article.number);
        if (rc != code::kOk) return rc;
        // The new "filename" row is in place by now, so a link to the article's own name resolves
        // as well and gets its reference. Running this before the insert would lose it.
        for (ArticleNo target : LinkedArticles(*tables.filename, article.lines)) {
          rc = model::AddReference(*tables.infto, article.number, article.title, target);
          if (rc != code::kOk) return rc;
        }
        // The caller must list a topic once: repeats are not dropped here as they are in
        // ChangeArticleCards.
        for (std::int16_t topic : article.topics) {
          const std::unique_ptr<model::CardRecord> card = CardOf(
              topic, article.number, article.title, article.info1, article.info2, article.date);
          model::TopicCardSet set(*tables.carts, topic, reporter);
          if (!set.AppendCard(*card)) return kWorkFailed;
        }
        return code::kOk;
      });
}

ChangeOutcome ChangeArticleCards(const BuilderTables& tables, ArticleNo article,
                                 const CardChange& change) {
  const std::vector<NeededLock> locks = {{tables.carts, 2}, {tables.texts, 1}};
  return RunLockedChange(
      *tables.database, locks,
      [&](const model::Reporter& reporter, std::string* refusal) -> tables::ResultCode {
        if (TrimBlanks(change.title).empty()) {
          return Refuse(refusal, std::string(text::kEnterTitle));
        }
        std::vector<std::unique_ptr<model::CardRecord>> cards =
            CardsOfArticle(*tables.carts, article);
        // The user picked the article before the locks were taken, so its cards may have gone
        // since then.
        if (cards.empty()) {
          return Refuse(refusal, text::NoCardsLeft(article));
        }
        std::set<std::int16_t> topics;
        // Four fields of the card as read are replaced and the rest is written back, which is how
        // the marks survive. The topics met are collected for the next loop.
        for (const std::unique_ptr<model::CardRecord>& card : cards) {
          topics.insert(card->Topic());
          card->SetTitle(change.title);
          card->SetInfo1(change.info1);
          card->SetInfo2(change.info2);
          card->SetDate(change.date);
          model::TopicCardSet set(*tables.carts, card->Topic(), reporter);
          if (!set.UpdateCard(*card)) return kWorkFailed;
        }
        for (std::int16_t topic : change.more_topics) {
          // The insert fails for a topic that has a card already and for a repeat in the list:
          // with cards in 3 and 5, the further topics 5, 8, 8 add one card, in 8.
          if (!topics.insert(topic).second) continue;
          const std::unique_ptr<model::CardRecord> card =
              CardOf(topic, article, change.title, change.info1, change.info2, change.date);
          model::TopicCardSet set(*tables.carts, topic, reporter);
          if (!set.AppendCard(*card)) return kWorkFailed;
        }
        return Retitle(tables, article, change.title);
      });
}

ChangeOutcome ChangeTopics(const BuilderTables& tables, const std::filesystem::path& directory,
                           const streams::TypeRegistry& registry,
                           const std::function<std::string(TopicTable& topics)>& edit) {
  ChangeOutcome outcome = RunLockedChange(
      *tables.database, {{tables.carts, 2}},
      [&](const model::Reporter&, std::string* refusal) -> tables::ResultCode {
        TopicTable topics;
        streams::Status status = TopicTable::Read(directory, registry, &topics);
        if (!status.ok()) {
          return Refuse(refusal, text::LinesWithDetail(text::kTopicsNotRead, status.ToString()));
        }
        // A refusal from `edit` returns before Write, so whatever it did to the table in memory
        // never reaches the files.
        if (std::string problem = edit(topics); !problem.empty()) return Refuse(refusal, problem);
        status = topics.Write(directory);
        if (!status.ok()) {
          return Refuse(refusal, text::LinesWithDetail(text::kTopicsNotWritten, status.ToString()));
        }
        return code::kOk;
      });
  if (!outcome.done) return outcome;
  // An empty string means the menu was rebuilt. Otherwise the outcome stays done and merely gains
  // a message, which callers show as a warning rather than a failure.
  const std::string menu = vekodra::RebuildMenuFile(directory);
  if (!menu.empty()) {
    outcome.message = text::LinesWithDetail(text::kMenuNotRebuilt, menu);
  }
  return outcome;
}

std::function<std::string(TopicTable& topics)> RemoveTopicEdit(tables::Cursor& carts, int n) {
  // The cursor is captured by reference and must outlive the returned function. Cards are counted
  // when the edit runs, hence under the "carts" lock of ChangeTopics, not when it is made. `n`
  // must fit in 16 bits.
  return [&carts, n](TopicTable& topics) -> std::string {
    // For a topic that is already gone, the answer comes from Remove and no cards are counted.
    if (!topics.Exists(n)) return topics.Remove(n);
    const int live = LiveCardCount(carts, static_cast<std::int16_t>(n));
    if (live > 0) {
      return text::TopicHoldsCards(topics.Name(n), live);
    }
    return topics.Remove(n);
  };
}

}  // namespace builder
