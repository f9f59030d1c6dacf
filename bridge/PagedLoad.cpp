// The paged load of the stored state into the page: header, pages of at most 100 items, base64 page
// fragments for large pages, cancel and finish.
#include <algorithm>

#include "bridge/StateTransfers.h"
#include "bridge/MessageBody.h"
#include "bridge/PageFailure.h"
#include "bridge/ReplyText.h"
#include "platform/JsonCodec.h"
#include "platform/StrictBase64.h"
#include "platform/WorkFolder.h"

namespace quorvel::bridge {

namespace {

using platform::Json;
using storage::QuorvelStorageFailure;

constexpr std::int64_t kPageLimit = 100;
constexpr std::size_t kLargestWholePage = 210'000;  // bytes of the rows' compact JSON
// A payload of 210,001 bytes goes out as pieces of 72,000, 72,000 and 66,001 bytes; a full piece
// becomes 96,000 base64 characters.
constexpr std::size_t kFragmentBytes = 72'000;      // a multiple of 3: no "=" fill but in the last piece
constexpr const char* kRefused = "حفظ جارٍ أو قاعدة بيانات محمية";
constexpr const char* kUnsafe = "تعذّرت قراءة قاعدة البيانات بأمان: ";
constexpr const char* kChangedWhileReading = "تغيرت القاعدة أثناء القراءة";
constexpr const char* kCountChanged = "تغيّر عدد الحركات";
constexpr const char* kShortPage = "صفحة ناقصة";
constexpr const char* kChangedBeforeFinish = "تغيرت قاعدة البيانات قبل اكتمال التحميل";
constexpr const char* kHeaderUnsendable = "تعذّر إرسال رأس القراءة إلى الواجهة";
constexpr const char* kCancelled = "أُلغيت قراءة قاعدة البيانات دون تعديل الملفات";

// A kind the header did not count is treated as having no rows.
std::int64_t countOf(const std::map<std::string, std::int64_t>& counts, const std::string& kind) {
  const auto it = counts.find(kind);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

// The kind after `kind` whose count is above 0, "sourceArchives" when none is; "done" after
// "sourceArchives", which is always read (perhaps as one empty page).
static std::string nextKind(const std::array<std::string, 3>& kinds, const std::map<std::string, std::int64_t>& counts,
                            const std::string& kind) {
  if (kind == kinds.back()) return "done";
  auto it = std::find(kinds.begin(), kinds.end(), kind);
  // The loop stops before the last kind, which is returned below whatever its count is.
  for (++it; it != kinds.end() - 1; ++it) {
    if (countOf(counts, *it) > 0) return *it;
  }
  return kinds.back();
}

// Opens the reader on first need and keeps it in the given load. Copies of a load share the reader
// through a shared pointer, but one opened here belongs to this copy until the copy is stored
// back.
storage::PagedReader& StateTransfers::readerOf(PagedSQLiteLoad& load) {
  if (!load.reader) load.reader = database_.preparedReader(load.mode);
  return *load.reader;
}

// Only the reader is told to release; the load's token and expected position stay as they are.
void StateTransfers::releasePagedConnection() {
  if (pagedSQLiteLoad && pagedSQLiteLoad->reader) pagedSQLiteLoad->reader->release();
}

// Opens a paged load in three steps: refuse, read and check the header, then record the load and
// send the header. A refusal leaves the dataset's state alone, while a failed read blocks the
// dataset, and a blocked dataset is refused at the next start. An earlier load is replaced only
// when the new one reaches the last step.
void StateTransfers::startPagedLoad(const std::string& dataset, bool initial) {
  if (dataset != "school" || database_.isBlocked(dataset) || pendingSQLitePatch) {
    return sendJS("receiveNativeModeError", Json{{"mode", dataset}, {"error", kRefused}});
  }
  Json header;
  std::shared_ptr<storage::PagedReader> reader;
  try {
    reader = database_.preparedReader(dataset);
    // Checked before the header is read, so no counts or revision are taken from a database that
    // fails the check.
    reader->verifyIntegrity();
    header = reader->pagedHeader();
  } catch (const std::exception& error) {
    database_.block(dataset);
    return sendJS("receiveNativeModeError", Json{{"mode", dataset}, {"error", pageFailureText(error, kUnsafe)}});
  }

  std::map<std::string, std::int64_t> counts;
  if (const auto it = header.find("counts"); it != header.end() && it->is_object()) {
    // One count that is not an integer discards them all. Each kind then counts as 0, and the load
    // starts at the last kind.
    bool allIntegers = true;
    for (const auto& [kind, value] : it->items()) {
      long long count = 0;
      if (!platform::jsonInteger(value, count)) allIntegers = false;
      counts[kind] = count;
    }
    if (!allIntegers) counts.clear();
  }
  long long revision = 0;
  if (const auto it = header.find("revision"); it == header.end() || !platform::jsonInteger(*it, revision))
    revision = 0;

  // Starts at the first kind that has rows. With counts of 0, 40 and 7 in the order of pageKinds
  // that is the second; with no rows at all it is the last, which is read in any case.
  std::string firstKind = pageKinds.back();
  for (const auto& kind : pageKinds) {
    if (countOf(counts, kind) > 0) {
      firstKind = kind;
      break;
    }
  }
  PagedSQLiteLoad load;
  load.mode = dataset;
  // A new token for each load: requests still on their way from an earlier load no longer match
  // and are ignored.
  load.token = platform::newUuidString();
  load.revision = revision;
  load.counts = counts;
  load.initial = initial;
  load.expectedKind = firstKind;
  load.expectedOffset = 0;
  load.reader = std::move(reader);

  const auto sections = header.find("sections");
  const auto lastSavedAt = header.find("lastSavedAt");
  // Sections that are not an object and a save time that is not a text are replaced by empty
  // values, so the page finds the same keys and types each time.
  const Json reply{{"mode", dataset},
                   {"token", load.token},
                   {"initial", initial},
                   {"revision", revision},
                   {"counts", Json(counts)},
                   {"sections", sections != header.end() && sections->is_object() ? *sections : Json::object()},
                   {"lastSavedAt", lastSavedAt != header.end() && lastSavedAt->is_string() ? *lastSavedAt : Json("")}};
  // The load opens only with a header that can reach the page: a record whose header was never sent
  // would hold every staged patch off while the page waits for nothing.
  if (!bridge::replyJson(reply)) {
    database_.block(dataset);
    return sendJS("receiveNativeModeError",
                  Json{{"mode", dataset}, {"error", kUnsafe + std::string(kHeaderUnsendable)}});
  }
  // Recorded before the header goes out, so that a page request made in answer to it finds the
  // load.
  pagedSQLiteLoad = load;
  sendJS("receiveNativePagedHeader", reply);
}

// Serves one page, and only the one expected next: a request with another token, mode, kind or
// offset is ignored without a reply. The position moves on once the rows are read, checked and
// serialised; a failure on the way ends the whole load.
void StateTransfers::handleLoadStatePage(const ScriptMessage& message) {
  const Json* body = MessageBody::object(message.body);
  if (body == nullptr) return;
  const auto token = MessageBody::text(*body, "token");
  const auto mode = MessageBody::text(*body, "mode");
  const auto kind = MessageBody::text(*body, "kind");
  const auto offset = MessageBody::integer(*body, "offset");
  if (!token || !mode || !kind || !offset || !pagedSQLiteLoad) return;
  // The work is done on a copy, so the stored load is not left half advanced if something below
  // throws.
  PagedSQLiteLoad load = *pagedSQLiteLoad;
  if (*token != load.token || *mode != load.mode || *kind != load.expectedKind || *offset != load.expectedOffset ||
      load.pagePayload) {
    return;
  }

  Json rows;
  std::string payload;
  try {
    // The page after the previous one of this kind: the offset it names is where that one ended.
    storage::PagedReader& reader = readerOf(load);
    rows = reader.readPageAfter(*kind, load.cursor, kPageLimit);
    // Compared after the rows are read, so a change made since the header, up to and during this
    // read, is noticed before the rows are sent.
    if (reader.revision() != load.revision) throw QuorvelStorageFailure::verification(kChangedWhileReading);
    const std::int64_t total = countOf(load.counts, *kind);
    const std::int64_t end = *offset + static_cast<std::int64_t>(rows.size());
    if (total < end) throw QuorvelStorageFailure::verification(kCountChanged);
    // With 250 rows of a kind, the pages start at 0, 100 and 200 and end at 100, 200 and 250; the
    // last end reaches the total and moves on to the next kind. An empty last kind has a total of
    // 0 and an end of 0, so its one empty page finishes it.
    if (end >= total) {
      load.expectedKind = nextKind(pageKinds, load.counts, *kind);
      load.expectedOffset = 0;
      load.cursor = {};
    } else {
      // An empty page before the total would leave the expected offset unchanged, and the page
      // would ask for the same rows without end.
      if (rows.empty()) throw QuorvelStorageFailure::verification(kShortPage);
      load.expectedOffset = end;
    }
    payload = platform::writeJson(rows);
  } catch (const std::exception& error) {
    // The load is dropped, so later requests with its token are ignored and the page has to start
    // again.
    pagedSQLiteLoad.reset();
    return sendJS("receiveNativeModeError", Json{{"mode", *mode}, {"error", pageFailureText(error)}});
  }

  if (payload.size() <= kLargestWholePage) {
    // Stored before the reply, so the next request is compared with the new position.
    pagedSQLiteLoad = load;
    return sendJS(
        "receiveNativePagedPage",
        Json{{"token", *token}, {"mode", *mode}, {"kind", *kind}, {"offset", *offset}, {"rows", std::move(rows)}});
  }
  load.pagePayload = std::move(payload);
  load.fragmentIndex = 0;
  // Kind and offset are kept separately because expectedKind and expectedOffset already describe
  // the page after this one.
  load.fragmentKind = *kind;
  load.fragmentOffset = *offset;
  pagedSQLiteLoad = std::move(load);
  // The first fragment goes out unasked; each later one waits for its request.
  sendNextPageFragment();
}

// Sends the piece at fragmentIndex and moves the index on. With the last piece the payload is
// dropped, which lets the next page request or the finish through.
void StateTransfers::sendNextPageFragment() {
  if (!pagedSQLiteLoad || !pagedSQLiteLoad->pagePayload) return;
  PagedSQLiteLoad& load = *pagedSQLiteLoad;
  const std::string& payload = *load.pagePayload;
  const std::size_t start = static_cast<std::size_t>(load.fragmentIndex) * kFragmentBytes;
  if (start >= payload.size()) return;
  const std::size_t end = std::min(payload.size(), start + kFragmentBytes);
  // Encoded into a text of its own, since the payload may be gone by the time the reply is built.
  const std::string text = platform::encodeBase64(std::string_view(payload).substr(start, end - start));
  const bool last = end == payload.size();
  const std::int64_t index = load.fragmentIndex;
  load.fragmentIndex += 1;
  // This ends the life of what the reference above names, so size and content must have been used
  // before this point.
  if (last) load.pagePayload.reset();
  sendJS("receiveNativePagedFragment", Json{{"mode", load.mode},
                                            {"token", load.token},
                                            {"kind", load.fragmentKind},
                                            {"offset", load.fragmentOffset},
                                            {"index", index},
                                            {"base64", text},
                                            {"last", last}});
}

void StateTransfers::handleLoadStateFragment(const ScriptMessage& message) {
  const Json* body = MessageBody::object(message.body);
  if (body == nullptr) return;
  const auto token = MessageBody::text(*body, "token");
  const auto index = MessageBody::integer(*body, "index");
  // The index must be that of the next unsent piece. After piece 0 the page asks for 1; a repeated
  // request for 1 finds the index at 2 and is ignored.
  if (!token || !index || !pagedSQLiteLoad || *token != pagedSQLiteLoad->token || !pagedSQLiteLoad->pagePayload ||
      *index != pagedSQLiteLoad->fragmentIndex) {
    return;
  }
  sendNextPageFragment();
}

void StateTransfers::handleCancelPagedLoad(const ScriptMessage& message) {
  // A body holding any value that is not a text is refused whole, and the load goes on.
  const auto body = MessageBody::textMap(message.body);
  if (!body || !pagedSQLiteLoad) return;
  const auto token = body->find("token");
  if (token == body->end() || token->second != pagedSQLiteLoad->token) return;
  // Copied out first, because the reply needs the mode after the record is gone.
  const std::string mode = pagedSQLiteLoad->mode;
  pagedSQLiteLoad.reset();
  sendJS("receiveNativeModeError", Json{{"mode", mode}, {"error", kCancelled}});
}

// A finish is taken only once every page has arrived whole: while fragments of the last page are still
// unsent it is ignored, so a load is never confirmed for data the page did not get.
void StateTransfers::handleFinishPagedLoad(const ScriptMessage& message) {
  const auto body = MessageBody::textMap(message.body);
  if (!body || !pagedSQLiteLoad) return;
  const auto mode = body->find("mode");
  const auto token = body->find("token");
  if (mode == body->end() || token == body->end() || mode->second != pagedSQLiteLoad->mode ||
      token->second != pagedSQLiteLoad->token || pagedSQLiteLoad->expectedKind != "done" ||
      pagedSQLiteLoad->pagePayload) {
    return;
  }
  // The record is cleared before the last check, so the load is over whether that check passes or
  // fails. The copy keeps the reader alive for it.
  PagedSQLiteLoad load = *pagedSQLiteLoad;
  pagedSQLiteLoad.reset();
  try {
    // Asked once more because the database may have changed after the last page was read; without
    // this the page would take a mix of old and new state for a complete load.
    const std::int64_t current = readerOf(load).revision();
    load.reader.reset();  // the last holder: the connection closes here, before anything is sent
    if (current != load.revision) throw QuorvelStorageFailure::verification(kChangedBeforeFinish);
  } catch (const std::exception& error) {
    return sendJS("receiveNativeModeError", Json{{"mode", load.mode}, {"error", pageFailureText(error)}});
  }
  sendJS("receiveNativePagedComplete", Json{{"mode", load.mode}, {"token", load.token}});
  // Reached only when the revision still matches, and after the page has been sent its
  // confirmation; a failed finish returns before it.
  services_.pagedLoadCompleted();
}

}  // namespace quorvel::bridge
