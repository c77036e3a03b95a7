/*
 * Runs the message commands by name and then reads the SQLite rows, the audit log and the
 * in-memory flag to see what they left behind. A send writes a sealed message row and a queue
 * item; listing the queue gives the payload back in its plaintext form, and marking an item sent
 * relabels its message and empties the stored payload. Direct connections are opened in short
 * scopes, so that they are closed before the next command runs. The second fixture covers faults
 * between writes and what the files on disk reveal.
 */
#include "lib/queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/db.h"
#include "lib/envelope.h"
#include "support/store_world.h"

namespace vesk {
namespace {

using vesk::testing::StoreWorld;

class QueueTest : public StoreWorld {};

// The text holds a two-byte UTF-8 letter and quotes, so a mistake in byte counting or JSON
// escaping would show in one of the copies compared below.
TEST_F(QueueTest, SendStoresSealedAndQueuesThePlaintextForm) {
  auto chat = new_chat();
  auto sent = ok("send_message", {{"chatId", chat},
                                  {"senderId", "me"},
                                  {"plaintext", "h\xc3\xa9llo \"x\""},
                                  {"replyTo", "m0"}});
  std::string message_id = sent["messageId"], queue_id = sent["queueId"];
  std::int64_t t = sent["timestamp"];
  EXPECT_NE(message_id, queue_id);
  EXPECT_EQ(sent.dump(),
            Json({{"messageId", message_id}, {"queueId", queue_id}, {"timestamp", t}}).dump());

  auto listed = ok("list_messages", {{"chatId", chat}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["plaintext"], "h\xc3\xa9llo \"x\"");
  EXPECT_EQ(listed[0]["status"], "pending");
  EXPECT_EQ(listed[0]["replyTo"], "m0");
  EXPECT_EQ(listed[0]["timestamp"], t);
  EXPECT_EQ(ok("list_chats")[0]["lastTimestamp"], t);

  // The stored row is sealed: its ciphertext is not the text, its nonce is 24 bytes.
  {
    auto conn = db();
    auto row = conn.prepare("SELECT ciphertext, nonce, signature FROM messages").value();
    ASSERT_TRUE(row.step().value());
    // The text is 10 bytes, since the accented letter takes two, and sealing adds a 16-byte tag,
    // so the column holds 26 bytes. The nonce has its own column and is not counted here.
    EXPECT_EQ(row.column_blob(0).size(), std::string("h\xc3\xa9llo \"x\"").size() + 16);
    EXPECT_EQ(row.column_blob(1).size(), 24u);
    EXPECT_EQ(row.column_blob(2), Blob(kPlaintextMarker.begin(), kPlaintextMarker.end()));
  }

  auto queue = ok("list_pending_queue");
  ASSERT_EQ(queue.size(), 1u);
  const auto& item = queue[0];
  EXPECT_EQ(item["id"], queue_id);
  EXPECT_EQ(item["messageId"], message_id);
  EXPECT_EQ(item["chatId"], chat);
  EXPECT_EQ(item["status"], "pending");
  EXPECT_EQ(item["attempts"], 0);
  EXPECT_EQ(item["createdAt"], t);
  const auto& payload = item["payload"];
  ASSERT_TRUE(payload.is_object());
  EXPECT_EQ(payload["messageId"], message_id);
  EXPECT_EQ(payload["senderId"], "me");
  EXPECT_EQ(payload["timestamp"], t);
  EXPECT_EQ(payload["nonce"], kPlaintextMarker);
  EXPECT_EQ(payload["signature"], kPlaintextMarker);
  // The queued body reads back to the same text and reply.
  std::string ciphertext = payload["ciphertext"], marker(kPlaintextMarker);
  auto body = decode_relay_plaintext_payload(text_bytes(ciphertext), text_bytes(marker),
                                             text_bytes(marker));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->content, "h\xc3\xa9llo \"x\"");
  EXPECT_EQ(body->reply_to, "m0");

  EXPECT_EQ(audit_events().back(), "send_message");
  EXPECT_EQ(last_payload_hash(),
            payload_hash({{"chatId", chat}, {"messageId", message_id}, {"senderId", "me"}}));
}

// Empty text is a valid message, not a missing argument, and a null replyTo stays an explicit null
// both in the queued body and in the message list.
TEST_F(QueueTest, EmptyTextAndNoReply) {
  auto chat = new_chat();
  ok("send_message",
     {{"chatId", chat}, {"senderId", "me"}, {"plaintext", ""}, {"replyTo", nullptr}});
  auto payload = ok("list_pending_queue")[0]["payload"];
  // {"content":"","replyTo":null}
  EXPECT_EQ(payload["ciphertext"], "eyJjb250ZW50IjoiIiwicmVwbHlUbyI6bnVsbH0=");
  auto listed = ok("list_messages", {{"chatId", chat}})[0];
  EXPECT_EQ(listed["plaintext"], "");
  EXPECT_EQ(listed["replyTo"], nullptr);
}

TEST_F(QueueTest, SameTextTwiceGivesTwoMessages) {
  auto chat = new_chat();
  Json args = {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "same"}};
  auto a = ok("send_message", args), b = ok("send_message", args);
  EXPECT_NE(a["messageId"], b["messageId"]);
  EXPECT_NE(a["queueId"], b["queueId"]);
  auto queue = ok("list_pending_queue");
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_NE(queue[0]["payload"], queue[1]["payload"]);
  // Items come in order of creation. Equal times are allowed because both sends may fall within
  // one clock tick.
  EXPECT_LE(queue[0]["createdAt"].get<std::int64_t>(), queue[1]["createdAt"].get<std::int64_t>());
}

TEST_F(QueueTest, SendToUnknownChatWritesNothing) {
  EXPECT_EQ(error("send_message", {{"chatId", "nope"}, {"senderId", "me"}, {"plaintext", "x"}}),
            "Chat not found");
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue"), 0);
  EXPECT_TRUE(audit_events().empty());
}

TEST_F(QueueTest, MarkSentLeavesTheRowAndRelabelsTheMessage) {
  EXPECT_EQ(ok("list_pending_queue"), Json::array());
  auto chat = new_chat();
  auto sent = ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "x"}});
  std::string queue_id = sent["queueId"];
  EXPECT_EQ(ok("mark_queue_sent", {{"queueId", queue_id}}), true);
  EXPECT_EQ(last_payload_hash(), payload_hash({{"queueId", queue_id}}));
  EXPECT_EQ(ok("list_pending_queue"), Json::array());
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue WHERE status = 'sent' AND sent_at > 0"), 1);
  EXPECT_EQ(ok("list_messages", {{"chatId", chat}})[0]["status"], "sent");

  // Again after the message was read: "sent" once more, sent_at not earlier.
  std::int64_t first = count("SELECT sent_at FROM outbound_queue");
  ok("set_message_status", {{"messageId", sent["messageId"]}, {"status", "read"}});
  EXPECT_EQ(ok("mark_queue_sent", {{"queueId", queue_id}}), true);
  EXPECT_EQ(ok("list_messages", {{"chatId", chat}})[0]["status"], "sent");
  EXPECT_GE(count("SELECT sent_at FROM outbound_queue"), first);

  // An unknown id adds no row, but the command still answers true and is logged. The event counts
  // are compared as a difference because the earlier commands have logged theirs.
  auto events = audit_events().size();
  EXPECT_EQ(ok("mark_queue_sent", {{"queueId", "ghost"}}), true);
  EXPECT_EQ(audit_events().size(), events + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue"), 1);
}

// One readable item is queued first, so the error shows that a single bad row fails the list
// instead of being skipped.
TEST_F(QueueTest, UnreadablePayloadFailsTheWholeList) {
  auto chat = new_chat();
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "fine"}});
  auto message_id = ok("list_messages", {{"chatId", chat}})[0]["messageId"].get<std::string>();
  struct Case {
    const char* label;
    std::string payload;
  };
  // Three ways to be unreadable: an object that names messageId twice, an array of six values
  // where the envelope has seven fields, and text that breaks off after the opening brace.
  for (
      const auto& c :
      {Case{
           "duplicate_key",
           R"({"messageId":"m","messageId":"m2","senderId":"s","chatId":"c","ciphertext":"x","timestamp":1,"nonce":"n","signature":"g"})"},
       Case{"six_values", R"(["m","s","c","x",1,"n"])"}, Case{"not_json", "{"}}) {
    {
      auto conn = db();
      ASSERT_TRUE(conn.run("DELETE FROM outbound_queue WHERE id = 'bad'"));
      // The row points at a real message and chat, so that a failure comes from the payload and
      // not from a dangling reference.
      ASSERT_TRUE(conn.run(
          "INSERT INTO outbound_queue (id, message_id, chat_id, payload, status, attempts, "
          "created_at) VALUES ('bad', ?1, ?2, ?3, 'pending', 0, 9e15)",
          message_id, chat, c.payload));
    }
    // All three cases give the same text, which names the column, counted from zero, and not what
    // was wrong with the JSON.
    EXPECT_EQ(error("list_pending_queue"), "Invalid column type Text at index: 3, name: payload")
        << c.label;
  }
}

TEST_F(QueueTest, OnlineModeRunsWhileLockedAndPersists) {
  set_locked(true);
  EXPECT_EQ(ok("set_online_mode", {{"onlineMode", true}}), true);
  EXPECT_TRUE(**state->online_mode.lock());
  EXPECT_EQ(ok("set_online_mode", {{"onlineMode", false}}), true);
  EXPECT_FALSE(**state->online_mode.lock());
  {
    auto conn = db();
    EXPECT_EQ(get_setting(conn, "online_mode").value(), "false");
  }
  EXPECT_EQ(audit_events(), (std::vector<std::string>{"set_online_mode", "set_online_mode"}));
  EXPECT_EQ(last_payload_hash(), payload_hash({{"onlineMode", false}}));
  // From here on taking the lock fails and the command reports it, so this has to be the last step
  // of the test.
  state->online_mode.poison();
  EXPECT_EQ(error("set_online_mode", {{"onlineMode", true}}), "Online state unavailable");
}

TEST_F(QueueTest, OnlineFlagChangesEvenWhenTheWriteFails) {
  // A directory in place of the database file makes opening it fail. The file is removed first
  // because create_directory cannot replace it.
  std::filesystem::remove(state->db_path);
  std::filesystem::create_directory(state->db_path);
  EXPECT_FALSE(call("set_online_mode", {{"onlineMode", true}}));
  // The command failed, yet the flag in memory has the new value: it is not rolled back when
  // saving fails.
  EXPECT_TRUE(**state->online_mode.lock());
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

class QueueAtRestTest : public vesk::testing::StoreWorld {};

// A fault between the writes of a command (planted as a trigger that aborts one of them)
// leaves none of its rows: no message pending for ever without its queue item.
TEST_F(QueueAtRestTest, AFaultBetweenTheWritesLeavesNoRow) {
  auto chat = new_chat("c");
  std::int64_t updated = count("SELECT updated_at FROM chats WHERE id = '" + chat + "'");
  auto envelope = [](const std::string& chat_id) {
    std::string marker(kPlaintextMarker);
    return Json{{"messageId", "remote-1"}, {"senderId", "bob"},
                {"chatId", chat_id},       {"ciphertext", "eyJjb250ZW50IjoiaGkifQ=="},
                {"timestamp", 5},          {"nonce", marker},
                {"signature", marker}};
  };
  struct Case {
    const char* label;
    const char* trigger;
    const char* cmd;
    Json args;
  } cases[] = {
      {"send, queue insert fails",
       "BEFORE INSERT ON outbound_queue",
       "send_message",
       {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "lost?"}}},
      {"send, chat update fails",
       "BEFORE UPDATE ON chats",
       "send_message",
       {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "lost?"}}},
      {"ingest into a new chat, message insert fails",
       "BEFORE INSERT ON messages",
       "ingest_remote_envelope",
       {{"envelope", envelope("new-chat")}}},
      {"ingest, chat update fails",
       "BEFORE UPDATE ON chats",
       "ingest_remote_envelope",
       {{"envelope", envelope(chat)}}},
  };
  auto events = audit_events().size();
  for (const auto& c : cases) {
    {
      auto conn = db();
      // The trigger belongs to the schema and is not TEMP, so it also fires on the connection that
      // the command opens. ABORT undoes just the failing statement, so rows written earlier by the
      // same command disappear only if the command rolls its transaction back.
      ASSERT_TRUE(conn.exec(std::string("CREATE TRIGGER fault ") + c.trigger +
                            " BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    }
    EXPECT_EQ(error(c.cmd, c.args), "injected fault") << c.label;
    {
      auto conn = db();
      // The next case creates a trigger of the same name, and a leftover one would abort other
      // writes too.
      ASSERT_TRUE(conn.exec("DROP TRIGGER fault"));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0) << c.label;
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue"), 0) << c.label;
    // The one chat is the one made at the top; the ingest case that names new-chat must not leave
    // that chat behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 1) << c.label;
    EXPECT_EQ(count("SELECT updated_at FROM chats WHERE id = '" + chat + "'"), updated) << c.label;
    EXPECT_EQ(audit_events().size(), events) << c.label;
  }
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the search for the message id then reports.
std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(QueueAtRestTest, QueuedPayloadsAreSealedAndEmptiedOnceSent) {
  auto chat = new_chat("c");
  const std::string text = "meet me at the old mill at nine";
  auto sent = ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", text}});
  std::string body_b64 = ok("list_pending_queue")[0]["payload"]["ciphertext"];
  {
    auto conn = db();
    auto row = conn.prepare("SELECT payload FROM outbound_queue").value();
    ASSERT_TRUE(row.step().value());
    std::string stored = row.column_text(0);
    EXPECT_TRUE(stored.starts_with("sealed:")) << stored;
    EXPECT_EQ(stored.find(body_b64), std::string::npos);
  }
  // Neither the store nor a backup of it holds the text or its queued form, while they do
  // hold the rows (the message id is kept in the clear).
  for (const auto& file :
       {state->db_path,
        std::filesystem::path(ok("export_encrypted_backup")["dbFile"].get<std::string>())}) {
    auto bytes = file_bytes(file);
    // Finding the id proves that the file holds the rows; without it the two absence checks below
    // would pass on an empty file.
    EXPECT_NE(bytes.find(sent["messageId"].get<std::string>()), std::string::npos) << file;
    EXPECT_EQ(bytes.find(text), std::string::npos) << file;
    // A prefix of 24 base64 characters, 18 bytes of the body, also finds a copy that is cut or
    // split further on.
    EXPECT_EQ(bytes.find(body_b64.substr(0, 24)), std::string::npos) << file;
  }

  EXPECT_EQ(ok("mark_queue_sent", {{"queueId", sent["queueId"]}}), true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue WHERE payload = ''"), 1);

  // A store from before: its pending plaintext item still reads, its sent ones are emptied
  // by the next start's migration.
  auto legacy = [&](const char* id, const char* status) {
    // The fields go in by position: message id, sender, chat, body, time, nonce, signature. The
    // text of this envelope is stored without a seal, which is what makes the row an old one.
    MessageEnvelope e{sent["messageId"],
                      "me",
                      chat,
                      body_b64,
                      1,
                      std::string(kPlaintextMarker),
                      std::string(kPlaintextMarker)};
    auto conn = db();
    ASSERT_TRUE(
        conn.run("INSERT INTO outbound_queue (id, message_id, chat_id, payload, status, attempts, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, 1)",
                 std::string(id), sent["messageId"].get<std::string>(), chat, envelope_text(e),
                 std::string(status)));
  };
  legacy("old-pending", "pending");
  legacy("old-sent", "sent");
  auto pending = ok("list_pending_queue");
  // The item from the first send is already sent, so old-pending is the only one left to list, and
  // its unsealed payload must still be readable.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["payload"]["ciphertext"], body_b64);
  ASSERT_TRUE(migrate(state->db_path));
  // Two rows match: the item marked sent above and old-sent, which the migration emptied. The
  // status keeps old-pending out of the count.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbound_queue WHERE status = 'sent' AND payload = ''"), 2);
}

}  // namespace
}  // namespace vesk
