/*
 * Drives the chat, message, attachment, audit and statistics commands by name with JSON arguments,
 * then checks the reply, the database rows and the audit trail. Commands go through the fixture's
 * ok, error and call helpers. Rows that the commands would not write themselves are put in with
 * SQL over a separate connection to the same store. A typical case sets up a chat, runs a command,
 * and compares the last audit event and its payload hash with the expected ones. Refused commands
 * are also checked for what they must leave untouched.
 */
#include "lib/chats.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/hex.h"
#include "lib/envelope.h"
#include "support/fake_credentials.h"
#include "support/store_world.h"

namespace vesk {
namespace {

using vesk::testing::StoreWorld;

// Adds direct SQL access to the chats and messages tables on top of the store fixture. The helpers
// go past the commands, so a test can fix timestamps, statuses and raw column bytes that a command
// would choose for itself.
class ChatsTest : public StoreWorld {
 protected:
  // Writes a row with sender 's' and no audit event, which lets tests count events without
  // allowing for it. The default ciphertext, nonce and signature are fillers for tests that never
  // look at the text. ASSERT_TRUE returns from this helper only, so a failed insert marks the test
  // failed but the test body runs on.
  void insert_message(const std::string& id, const std::string& chat, const std::string& status,
                      std::int64_t ts, const Blob& ciphertext = Blob{1},
                      const Blob& nonce = Blob(24), const Blob& signature = Blob{0}) {
    auto conn = db();
    ASSERT_TRUE(conn.run(
        "INSERT INTO messages (message_id, sender_id, chat_id, ciphertext, timestamp, nonce, "
        "signature, status) VALUES (?1, 's', ?2, ?3, ?4, ?5, ?6, ?7)",
        id, chat, ciphertext, ts, nonce, signature, status));
  }
  // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
  // void. The chat must exist: without a row the step check fails and the column read after it has
  // nothing meaningful to return.
  std::int64_t updated_at(const std::string& chat) {
    auto conn = db();
    auto stmt = conn.prepare("SELECT updated_at FROM chats WHERE id = ?1").value();
    EXPECT_TRUE(stmt.bind(1, chat));
    EXPECT_TRUE(stmt.step().value());
    return stmt.column_int(0);
  }
  // Lets ordering tests set distinct times, since chats made in quick succession could share one
  // clock reading.
  void set_updated_at(const std::string& chat, std::int64_t ts) {
    auto conn = db();
    ASSERT_TRUE(conn.run("UPDATE chats SET updated_at = ?1 WHERE id = ?2", ts, chat));
  }
  // Keeps the order of the reply, so comparing the result with a vector checks the sorting as well
  // as the membership.
  std::vector<std::string> listed_ids() {
    std::vector<std::string> ids;
    for (const auto& c : ok("list_chats")) ids.push_back(c["id"]);
    return ids;
  }
};

TEST_F(ChatsTest, EmptyStoreListsNothingAndCountsZero) {
  EXPECT_EQ(ok("list_chats"), Json::array());
  // Comparing the dumped text pins the key order and the exact null, not just the values. With no
  // messages there is no latest time, so lastMessageTs is null rather than 0.
  EXPECT_EQ(ok("storage_stats").dump(),
            R"({"chats":0,"messages":0,"attachments":0,"pendingQueue":0,"lastMessageTs":null})");
}

TEST_F(ChatsTest, CreateChatAnswersTheStoredRow) {
  // An empty name and an arbitrary chat type are both accepted and stored as given; neither is
  // checked against a list.
  auto chat = ok("create_chat", {{"name", ""}, {"chatType", "anything"}});
  std::string id = chat["id"];
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(chat["name"], "");
  EXPECT_EQ(chat["chatType"], "anything");
  EXPECT_EQ(chat["pinned"], false);
  EXPECT_EQ(chat["unreadCount"], 0);
  // The summary's time is the stored updated_at, not another reading of the clock.
  EXPECT_EQ(chat["lastTimestamp"], updated_at(id));
  // The reply to create_chat and the entry in the listing must be the same object, field for
  // field, so a field added to one has to be added to the other.
  EXPECT_EQ(ok("list_chats")[0], chat);
  EXPECT_EQ(audit_events(), std::vector<std::string>{"create_chat"});
  // The audit payload holds the chat id alone; the name and type do not enter the hash.
  EXPECT_EQ(last_payload_hash(), payload_hash({{"chatId", id}}));
  // The stored key is a 72-byte sealed blob of a 32-byte key.
  auto conn = db();
  // Opening the key gives back 32 bytes. Sealing adds 40, the same overhead the attachment test
  // measures, hence 32 + 40 = 72 stored.
  EXPECT_EQ(get_chat_session_key(*state, conn, id).value().size(), 32u);
}

// The unread count follows the current statuses and not a tally of arrivals. Two received rows
// give 2, marking m1 read gives 1, and turning the sent m3 into received gives 2 again.
TEST_F(ChatsTest, UnreadCountsFollowReceivedStatus) {
  auto a = new_chat("a");
  insert_message("m1", a, "received", 1);
  insert_message("m2", a, "received", 2);
  insert_message("m3", a, "sent", 3);
  EXPECT_EQ(ok("list_chats")[0]["unreadCount"], 2);
  ok("set_message_status", {{"messageId", "m1"}, {"status", "read"}});
  EXPECT_EQ(ok("list_chats")[0]["unreadCount"], 1);
  ok("set_message_status", {{"messageId", "m3"}, {"status", "received"}});
  EXPECT_EQ(ok("list_chats")[0]["unreadCount"], 2);
}

TEST_F(ChatsTest, OrderIsPinnedThenMostRecentlyUpdated) {
  auto a = new_chat("a"), b = new_chat("b"), c = new_chat("c");
  // The times run against the pin set below: c is the oldest with 100, so it can only come first
  // by being pinned.
  set_updated_at(a, 300);
  set_updated_at(b, 200);
  set_updated_at(c, 100);
  EXPECT_EQ(listed_ids(), (std::vector{a, b, c}));
  {
    auto conn = db();
    ASSERT_TRUE(conn.run("UPDATE chats SET pinned = 1 WHERE id = ?1", c));
  }
  EXPECT_EQ(listed_ids(), (std::vector{c, a, b}));
  EXPECT_EQ(ok("list_chats")[0]["pinned"], true);
  // Sending moves a chat to the top of the unpinned ones.
  ok("send_message", {{"chatId", b}, {"senderId", "me"}, {"plaintext", "x"}});
  EXPECT_EQ(listed_ids(), (std::vector{c, b, a}));
}

// The text 'late' is not numeric, so SQLite keeps it as text in updated_at. The listing must then
// fail as a whole; the valid chat "a" is there so that a listing that merely skipped the bad row
// would be noticed.
TEST_F(ChatsTest, ListOfARowOfTheWrongTypeFailsWhole) {
  new_chat("a");
  auto conn = db();
  ASSERT_TRUE(
      conn.run("INSERT INTO chats (id, name, chat_type, created_at, updated_at, "
               "session_key_wrapped) VALUES ('x', 'n', 't', 1, 'late', x'00')"));
  EXPECT_FALSE(call("list_chats"));
}

// One row of the table below. The label doubles as the test name suffix, so it must be unique and
// made of letters, digits and underscores.
struct LinkCase {
  std::string label;
  std::string chat_id;
  std::string key_hex;
  std::optional<std::string> error;  // none: the chat is made with the id as written
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of LinkCase.
// Without it a failing case would be printed as raw bytes instead of its label.
void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.label;
}

class LinkedChatTest : public ChatsTest, public ::testing::WithParamInterface<LinkCase> {};

// 64 hex digits, lower case in the first half and upper case in the second, so each accepted case
// also shows that both forms decode.
const std::string kKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

TEST_P(LinkedChatTest, IdAndKeyForms) {
  const auto& c = GetParam();
  auto reply = call("ensure_linked_chat", {{"chatId", c.chat_id},
                                           {"name", "Linked"},
                                           {"chatType", "direct"},
                                           {"sessionKeyHex", c.key_hex}});
  if (c.error) {
    ASSERT_FALSE(reply);
    // The exact text tells which check refused the key. Outer whitespace is trimmed first, then
    // the digits are decoded, then the length is measured. So 62 digits decode to 31 bytes and
    // fail on length, while 63 fail in decoding. The bad 'g' is reported at position 5 although a
    // leading space puts it at 6 in the input. An empty key decodes to nothing and fails on
    // length.
    EXPECT_EQ(reply.error(), *c.error);
    // A refusal must leave neither a chat nor an audit event behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 0);
    EXPECT_TRUE(audit_events().empty());
    return;
  }
  ASSERT_TRUE(reply) << reply.error();
  auto chat = Json::parse(*reply);
  // The id comes back as it was written: braces, the urn prefix, upper case and missing hyphens
  // are validated but not normalised.
  EXPECT_EQ(chat["id"], c.chat_id);
  EXPECT_EQ(chat["name"], "Linked");
  EXPECT_EQ(chat["chatType"], "direct");
  EXPECT_EQ(chat["lastTimestamp"], updated_at(c.chat_id));
  // The given key is the chat's key.
  auto conn = db();
  auto key = get_chat_session_key(*state, conn, c.chat_id).value();
  // The comparison is with the plain kKey, so the case with surrounding spaces and a newline must
  // end up with the same 32 bytes as the others.
  EXPECT_EQ(key, hex_decode(kKey).value());
  EXPECT_EQ(audit_events(), std::vector<std::string>{"ensure_linked_chat"});
  // Unlike create_chat, linking puts the chat type into the audit payload next to the id. The name
  // and the key stay out of it.
  EXPECT_EQ(last_payload_hash(), payload_hash({{"chatId", c.chat_id}, {"chatType", "direct"}}));
}

// The first five ids are the accepted spellings of one UUID. The misplaced hyphen keeps 32 digits
// and 36 characters, so only checking the hyphen positions catches it. Braces are accepted around
// the hyphenated form but not around the simple one. A leading space in the id is an error,
// whereas whitespace around the key is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkedChatTest,
    ::testing::Values(
        LinkCase{"hyphenated", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", kKey, std::nullopt},
        LinkCase{"upper_case", "6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E", kKey, std::nullopt},
        LinkCase{"braced", "{6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e}", kKey, std::nullopt},
        LinkCase{"urn", "urn:uuid:6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", kKey, std::nullopt},
        LinkCase{"simple", "6f1c2d3e4a5b4c6d8e7f901a2b3c4d5e", kKey, std::nullopt},
        LinkCase{"key_with_spaces", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", ("  " + kKey + "\n"),
                 std::nullopt},
        LinkCase{"id_too_short", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5", kKey,
                 "Invalid linked chat id."},
        LinkCase{"id_misplaced_hyphen", "6f1c2d3e4-a5b-4c6d-8e7f-901a2b3c4d5e", kKey,
                 "Invalid linked chat id."},
        LinkCase{"id_with_space", " 6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", kKey,
                 "Invalid linked chat id."},
        LinkCase{"id_not_hex", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5g", kKey,
                 "Invalid linked chat id."},
        LinkCase{"id_braced_simple", "{6f1c2d3e4a5b4c6d8e7f901a2b3c4d5e}", kKey,
                 "Invalid linked chat id."},
        LinkCase{"id_empty", "", kKey, "Invalid linked chat id."},
        LinkCase{"key_62_digits", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", kKey.substr(0, 62),
                 "Linked chat key must be 32 bytes (64 hex chars)."},
        LinkCase{"key_63_digits", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", kKey.substr(0, 63),
                 "Odd number of digits"},
        LinkCase{"key_66_digits", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", (kKey + "00"),
                 "Linked chat key must be 32 bytes (64 hex chars)."},
        LinkCase{"key_bad_char", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e",
                 (" " + kKey.substr(0, 5) + "g" + kKey.substr(6)),
                 "Invalid character 'g' at position 5"},
        LinkCase{"key_inner_space", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e",
                 (kKey.substr(0, 32) + " " + kKey.substr(33)),
                 "Invalid character ' ' at position 32"},
        LinkCase{"key_empty", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e", "",
                 "Linked chat key must be 32 bytes (64 hex chars)."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ChatsTest, LinkingAnExistingChatChangesNothing) {
  const std::string id = "6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E";
  auto first =
      ok("ensure_linked_chat",
         {{"chatId", id}, {"name", "One"}, {"chatType", "direct"}, {"sessionKeyHex", kKey}});
  // The key "zz" is not hex, yet the call succeeds: for an id that already exists the stored row
  // is answered and the given key is not judged. The replies are equal including lastTimestamp, so
  // linking again does not move the chat in the list either.
  auto second =
      ok("ensure_linked_chat",
         {{"chatId", id}, {"name", "Two"}, {"chatType", "group"}, {"sessionKeyHex", "zz"}});
  EXPECT_EQ(first, second);
  EXPECT_EQ(second["name"], "One");
  EXPECT_EQ(audit_events().size(), 1u);
  // The id is kept character for character: the lower-case form is another chat.
  auto other = call("ensure_linked_chat", {{"chatId", "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e"},
                                           {"name", "Three"},
                                           {"chatType", "direct"},
                                           {"sessionKeyHex", kKey}});
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 2);
}

TEST_F(ChatsTest, ListMessagesReadsEachRowItsOwnWay) {
  auto chat = new_chat();
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "sealed text"}});
  // The rows inserted below are dated from this time, +1 to +4, so their place in the oldest-first
  // listing is fixed and the sealed message stays first.
  std::int64_t sent_at = ok("list_messages", {{"chatId", chat}})[0]["timestamp"];
  // A row counts as plaintext when the marker stands in both its nonce and signature columns; its
  // ciphertext column then holds base64 of a JSON body.
  Blob marker(kPlaintextMarker.begin(), kPlaintextMarker.end());
  auto body = base64_encode(R"({"content":"plain text","replyTo":"r9"})");
  // Rows from the ingest: a plaintext body, a short nonce, a 24-byte nonce that opens
  // nothing, and a plaintext form whose body is not base64.
  insert_message("p1", chat, "received", sent_at + 1, Blob(body.begin(), body.end()), marker,
                 marker);
  insert_message("short", chat, "received", sent_at + 2, Blob(40, 7), Blob(5), Blob{1});
  insert_message("garbage", chat, "received", sent_at + 3, Blob(40, 7), Blob(24, 1), Blob{1});
  insert_message("badbody", chat, "received", sent_at + 4, Blob{'!', '!'}, marker, marker);
  auto list = ok("list_messages", {{"chatId", chat}});
  ASSERT_EQ(list.size(), 5u);
  std::vector<std::string> texts;
  for (const auto& m : list) texts.push_back(m["plaintext"]);
  // A row that cannot be read gets the placeholder text and the rows around it are still returned.
  // This differs from list_chats, where one bad row fails the whole call.
  EXPECT_EQ(texts, (std::vector<std::string>{"sealed text", "plain text", "[unable to decrypt]",
                                             "[unable to decrypt]", "[unable to decrypt]"}));
  // replyTo comes from the column, never from the body.
  EXPECT_EQ(list[1]["replyTo"], nullptr);
  EXPECT_EQ(list[1].dump(), Json({{"messageId", "p1"},
                                  {"senderId", "s"},
                                  {"chatId", chat},
                                  {"plaintext", "plain text"},
                                  {"timestamp", sent_at + 1},
                                  {"status", "received"},
                                  {"replyTo", nullptr}})
                                .dump());
}

TEST_F(ChatsTest, ListMessagesOfUnknownAndEmptyChats) {
  // An unknown chat is an error, while a known chat without messages gives an empty array, so
  // callers can tell the two apart.
  EXPECT_EQ(error("list_messages", {{"chatId", "nope"}}), "Chat not found");
  EXPECT_EQ(ok("list_messages", {{"chatId", new_chat()}}), Json::array());
}

// A chat key sealed under another master key (a backup of another device, a key store
// that lost its entry) is kept as it is and refused for sealing: the right master key still
// opens it, and with it the chat's old messages.
TEST_F(ChatsTest, AChatKeyThatDoesNotOpenIsRefusedAndKept) {
  // The fake must be in place before the chat is made, so that the master key sealing the chat's
  // key is the one found in its entries below.
  auto fake = vesk::testing::use_fake_credentials(*state);
  auto chat = new_chat();
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "old"}});
  Blob marker(kPlaintextMarker.begin(), kPlaintextMarker.end());
  auto body = base64_encode(R"({"content":"still readable"})");
  // Timestamp 1 sorts this plaintext row ahead of the sent message, which makes it list[0] and the
  // sealed message list[1].
  insert_message("p1", chat, "received", 1, Blob(body.begin(), body.end()), marker, marker);
  auto wrapped_before = [&] {
    auto conn = db();
    return wrapped_chat_session_key(conn, chat).value();
  }();
  const std::string master = fake->entries.at("master_key");
  // The replacement is a well-formed 32-byte key, so what fails is opening the chat key and not
  // reading the master key. The next command already works with the new entry.
  fake->entries["master_key"] = base64_encode(Blob(32, 7));
  auto events_before = audit_events();

  // Listing does not fail when the chat key cannot be opened: the plaintext row needs no key, and
  // only the sealed one falls back to the placeholder.
  auto list = ok("list_messages", {{"chatId", chat}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["plaintext"], "still readable");
  EXPECT_EQ(list[1]["plaintext"], "[unable to decrypt]");
  const std::string refused =
      "This chat's key does not open with this device's master key (Decryption failed); it was "
      "kept as it is";
  EXPECT_EQ(error("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "new"}}),
            refused);
  EXPECT_EQ(error("save_attachment", {{"chatId", chat},
                                      {"messageId", "p1"},
                                      {"filename", "f"},
                                      {"mimeType", "text/plain"},
                                      {"base64Data", "aGk="}}),
            refused);
  // The refused commands leave no trace: no event, no further message, and the wrapped key byte
  // for byte as before. Sealing a fresh key in its place would make the old messages unreadable
  // for good.
  EXPECT_EQ(audit_events(), events_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 2);
  {
    auto conn = db();
    EXPECT_EQ(wrapped_chat_session_key(conn, chat).value(), wrapped_before);
  }

  // With the first master key back, the untouched wrapped key opens again and the old text is
  // readable.
  fake->entries["master_key"] = master;
  list = ok("list_messages", {{"chatId", chat}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["plaintext"], "old");
}

TEST_F(ChatsTest, StatusTable) {
  auto chat = new_chat();
  insert_message("m1", chat, "received", 1);
  // There is no rule about which status may follow which: the loop goes from read back to received
  // and each step succeeds with its own audit event.
  for (const char* status : {"local", "pending", "sent", "delivered", "read", "received"}) {
    EXPECT_EQ(ok("set_message_status", {{"messageId", "m1"}, {"status", status}}), true);
    EXPECT_EQ(ok("list_messages", {{"chatId", chat}})[0]["status"], status);
    EXPECT_EQ(last_payload_hash(), payload_hash({{"messageId", "m1"}, {"status", status}}));
  }
  auto events = audit_events().size();
  // Matching is exact, so other letter case, a leading space and the empty string are refused. The
  // message repeats the input as given; for "" it ends right after the colon and space.
  for (const char* status : {"Read", "READ", " read", "failed", ""}) {
    EXPECT_EQ(error("set_message_status", {{"messageId", "m1"}, {"status", status}}),
              std::string("Unsupported message status: ") + status);
  }
  EXPECT_EQ(audit_events().size(), events);
  // An id that names no message changes nothing and still succeeds with its event.
  EXPECT_EQ(ok("set_message_status", {{"messageId", "ghost"}, {"status", "read"}}), true);
  EXPECT_EQ(audit_events().back(), "set_message_status");
}

TEST_F(ChatsTest, UnsupportedStatusOpensNoDatabase) {
  // With a folder in place of the file, any attempt to open the store would fail with its own
  // error. Getting the status error instead shows that the status is checked first.
  std::filesystem::remove(state->db_path);
  std::filesystem::create_directory(state->db_path);  // open_db of a folder fails
  EXPECT_EQ(error("set_message_status", {{"messageId", "m"}, {"status", "Read"}}),
            "Unsupported message status: Read");
}

TEST_F(ChatsTest, DeleteTakesAttachmentsAndQueueItemsAlong) {
  auto chat = new_chat();
  std::string id =
      ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "x"}})["messageId"];
  // Two attachments, so that deleting only the first match would leave a row behind. The queue
  // item comes from send_message itself.
  for (int i = 0; i < 2; ++i)
    ok("save_attachment", {{"messageId", id},
                           {"chatId", chat},
                           {"filename", "f"},
                           {"mimeType", "text/plain"},
                           {"base64Data", "aGk="}});
  EXPECT_EQ(ok("delete_message", {{"messageId", id}}), true);
  EXPECT_EQ(last_payload_hash(), payload_hash({{"deleted", true}, {"messageId", id}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue"), 0);
  // Deleting an id that is already gone is not an error. It answers false and still writes an
  // event, whose payload records deleted as false.
  EXPECT_EQ(ok("delete_message", {{"messageId", id}}), false);
  EXPECT_EQ(audit_events().back(), "delete_message");
  EXPECT_EQ(last_payload_hash(), payload_hash({{"deleted", false}, {"messageId", id}}));
}

TEST_F(ChatsTest, DeleteIsAllOrNothing) {
  auto chat = new_chat();
  std::string id =
      ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "x"}})["messageId"];
  ok("save_attachment", {{"messageId", id},
                         {"chatId", chat},
                         {"filename", "f"},
                         {"mimeType", "m"},
                         {"base64Data", ""}});
  {
    auto conn = db();
    // The trigger is stored in the schema, so it also fires on the connection the command uses.
    // RAISE(ABORT) undoes just the failing statement; attachments and queue items deleted by
    // earlier statements would only come back if the whole command runs in one transaction.
    ASSERT_TRUE(
        conn.exec("CREATE TRIGGER refuse BEFORE DELETE ON messages "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  EXPECT_NE(error("delete_message", {{"messageId", id}}).find("refused"), std::string::npos);
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue"), 1);
  EXPECT_NE(audit_events().back(), "delete_message");
}

TEST_F(ChatsTest, AttachmentsRoundTripSealed) {
  auto chat = new_chat();
  insert_message("m1", chat, "sent", 1);
  struct Case {
    const char* base64;
    std::int64_t size;
  };
  // The second number is the decoded length, not the length of the base64 text. Empty data is a
  // valid attachment of size 0, and "AAEC/w==" is 8 characters for 4 bytes.
  for (auto [data, size] : {Case{"", 0}, Case{"aGk=", 2}, Case{"AAEC/w==", 4}}) {
    std::string id = ok("save_attachment", {{"messageId", "m1"},
                                            {"chatId", chat},
                                            {"filename", "a b.txt"},
                                            {"mimeType", "x/y"},
                                            {"base64Data", data}})["attachmentId"];
    EXPECT_EQ(last_payload_hash(), payload_hash({{"attachmentId", id}, {"chatId", chat}}));
    EXPECT_EQ(ok("load_attachment", {{"attachmentId", id}}), data);
    auto conn = db();
    auto stmt = conn.prepare(
                        "SELECT length(encrypted_blob), size, filename, mime_type FROM "
                        "attachments WHERE id = ?1")
                    .value();
    ASSERT_TRUE(stmt.bind(1, id));
    ASSERT_TRUE(stmt.step().value());
    // The stored blob is 40 bytes longer than the data, giving 40, 42 and 44 here, while the size
    // column keeps the length of the data itself. File name and MIME type are stored as readable
    // text.
    EXPECT_EQ(stmt.column_int(0), size + 40) << data;
    EXPECT_EQ(stmt.column_int(1), size);
    EXPECT_EQ(stmt.column_text(2), "a b.txt");
    EXPECT_EQ(stmt.column_text(3), "x/y");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 3);
  EXPECT_EQ(ok("storage_stats")["attachments"], 3);
}

TEST_F(ChatsTest, AttachmentFailures) {
  auto chat = new_chat();
  insert_message("m1", chat, "sent", 1);
  // Returns the raw result of call, because these cases need to look at errors whose full wording
  // is not fixed here.
  auto save = [&](const char* message, const std::string& chat_id, const char* data) {
    return call("save_attachment", {{"messageId", message},
                                    {"chatId", chat_id},
                                    {"filename", "f"},
                                    {"mimeType", "m"},
                                    {"base64Data", data}});
  };
  // Bad base64 is refused before the chat is looked up.
  auto bad = save("m1", "no-chat", "aGk");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error(), "Chat not found");
  EXPECT_EQ(save("m1", "no-chat", "aGk=").error(), "Chat not found");
  // The chat exists but the message does not, so the refusal comes from SQLite's foreign key
  // check. SQLite enforces that only on connections where it has been switched on.
  auto orphan = save("no-message", chat, "aGk=");
  ASSERT_FALSE(orphan);
  EXPECT_NE(orphan.error().find("FOREIGN KEY"), std::string::npos) << orphan.error();
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 0);

  EXPECT_EQ(error("load_attachment", {{"attachmentId", "none"}}), "Attachment not found");
  std::string id = ok("save_attachment", {{"messageId", "m1"},
                                          {"chatId", chat},
                                          {"filename", "f"},
                                          {"mimeType", "m"},
                                          {"base64Data", "aGk="}})["attachmentId"];
  auto conn = db();
  // Cut to 23 bytes, one less than a 24-byte nonce, the blob is refused for its shape before any
  // decryption.
  ASSERT_TRUE(
      conn.run("UPDATE attachments SET encrypted_blob = substr(encrypted_blob, 1, 23) "
               "WHERE id = ?1",
               id));
  EXPECT_EQ(error("load_attachment", {{"attachmentId", id}}), "Invalid encrypted attachment");
  // 42 bytes is the right length for this 2-byte attachment (2 + 40), so the shape check passes
  // and the failure comes from decryption.
  ASSERT_TRUE(conn.run("UPDATE attachments SET encrypted_blob = zeroblob(42) WHERE id = ?1", id));
  EXPECT_EQ(error("load_attachment", {{"attachmentId", id}}), "Decryption failed");
}

TEST_F(ChatsTest, EncryptionAuditNamesTheDeviceIdentity) {
  auto chat = new_chat();
  insert_message("m1", chat, "sent", 1);
  insert_message("m2", chat, "read", 2);
  auto info = ok("get_encryption_audit", {{"chatId", chat}});
  // Until an identity is stored, the fingerprint is the first 16 characters of the hash of the
  // word "unknown". The message count takes in sent and read rows alike.
  EXPECT_EQ(info.dump(), Json({{"chatId", chat},
                               {"provider", "local-sodium"},
                               {"keyFingerprint", hash_text("unknown").substr(0, 16)},
                               {"messageCount", 2}})
                             .dump());
  {
    auto conn = db();
    ASSERT_TRUE(upsert_setting(conn, "identity_public", "cHVibGlj"));
  }
  // The hash is taken over the setting's text as stored, not over bytes decoded from it.
  EXPECT_EQ(ok("get_encryption_audit", {{"chatId", chat}})["keyFingerprint"],
            hash_text("cHVibGlj").substr(0, 16));
  // An unknown chat gives a count of 0 here, where list_messages would answer "Chat not found".
  EXPECT_EQ(ok("get_encryption_audit", {{"chatId", "no-chat"}})["messageCount"], 0);
  // The three audit queries above add no event of their own.
  EXPECT_TRUE(audit_events().size() == 1u);  // create_chat only
}

TEST_F(ChatsTest, StorageStatsCountWhatIsHeld) {
  auto chat = new_chat();
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "x"}});
  std::string q =
      ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "y"}})["queueId"];
  ok("mark_queue_sent", {{"queueId", q}});
  // This time needs more than 32 bits, so it also shows that timestamps stay 64-bit through the
  // reply. Being the latest message held, it sets lastMessageTs although it was received and not
  // sent.
  insert_message("late", chat, "received", 9'000'000'000'000);
  auto stats = ok("storage_stats");
  EXPECT_EQ(stats["chats"], 1);
  EXPECT_EQ(stats["messages"], 3);
  EXPECT_EQ(stats["attachments"], 0);
  // Two sends queue two items and marking one as sent leaves 1 pending; the inserted row never
  // entered the queue.
  EXPECT_EQ(stats["pendingQueue"], 1);
  EXPECT_EQ(stats["lastMessageTs"], 9'000'000'000'000);
}

// Reads and writes are refused with the same error while locked. The closing count goes to the
// database directly, past the lock, to show that the refused create_chat stored nothing.
TEST_F(ChatsTest, GatedWhileLocked) {
  set_locked(true);
  for (const char* name : {"list_chats", "storage_stats"}) EXPECT_EQ(error(name), "App is locked");
  EXPECT_EQ(error("create_chat", {{"name", "n"}, {"chatType", "t"}}), "App is locked");
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 0);
}

}  // namespace
}  // namespace vesk
