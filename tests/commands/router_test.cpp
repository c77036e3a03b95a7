/*
 * Checks the path of a call through command_router: finding the name, decoding the arguments,
 * passing the lock gate and turning the result into a reply. A hand-written list is held against
 * the command table for names and gates, and a table of argument samples pins down which values
 * decode and which key a refusal names. The last tests call handlers built with make_command
 * directly, to check serialization without the router. Each test has its own home and state.
 */
#include "commands/router.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace vesk {
namespace {

using vesk::testing::TempHome;

// Every test gets a fresh instance, so a test may unlock or poison its state without touching the
// others.
class RouterTest : public ::testing::Test {
 protected:
  // Declared before state, which is built from it. Members are destroyed in reverse order, so the
  // state is gone before the directory it was made in.
  TempHome home;
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  // Drops every event; these tests look at replies only.
  EventSink events = [](std::string_view, const std::string&) {};

  // An empty optional means that the name is unknown; a reply holding an error means that the
  // command is known but refused or failed. The text is parsed here, so args must be valid JSON or
  // the parse throws.
  std::optional<CommandReply> call(std::string_view name, const std::string& args) {
    return command_router(*state, events, name, Json::parse(args));
  }
};

// rfind with position 0 can match only at the start, so this is a prefix test. A successful reply
// is never an argument error.
bool is_argument_error(const CommandReply& reply) {
  return !reply && reply.error().rfind("invalid argument", 0) == 0;
}

// The command list: every name and whether the lock gate applies. A misspelt or missing
// name fails here, not in the page.
struct ListedCommand {
  const char* name;
  Gate gate;
};

// Built on first use and then shared. It is written out by hand and not taken from the command
// table, since a list drawn from the table would agree with it by definition.
const std::vector<ListedCommand>& command_list() {
  static const std::vector<ListedCommand> list = {
      {"lock_app", Gate::Open},
      {"verify_pin", Gate::Open},
      {"store_wallet_key", Gate::Open},
      {"load_wallet_key", Gate::Open},
      {"delete_wallet_key", Gate::Open},
      {"get_audit_tail", Gate::Open},
      {"verify_audit_chain", Gate::Open},
      {"app_status", Gate::Open},
      {"bootstrap_app", Gate::Open},
      {"list_chats", Gate::Locked},
      {"create_chat", Gate::Locked},
      {"ensure_linked_chat", Gate::Locked},
      {"list_messages", Gate::Locked},
      {"delete_message", Gate::Locked},
      {"set_message_status", Gate::Locked},
      {"save_attachment", Gate::Locked},
      {"load_attachment", Gate::Locked},
      {"storage_stats", Gate::Locked},
      {"get_encryption_audit", Gate::Locked},
      {"send_message", Gate::Locked},
      {"list_pending_queue", Gate::Locked},
      {"mark_queue_sent", Gate::Locked},
      {"ingest_remote_envelope", Gate::Locked},
      {"set_online_mode", Gate::Open},
      {"export_encrypted_backup", Gate::Locked},
      {"restore_encrypted_backup", Gate::Locked},
      {"wipe_local_data", Gate::Open},
      {"list_agents", Gate::Locked},
      {"upsert_agent", Gate::Locked},
      {"agent_health", Gate::Open},
      {"ollama_models", Gate::Open},
      {"run_ollama_chat", Gate::Open},
      {"run_openclaw", Gate::Locked},
      {"run_devin_agent", Gate::Locked},
      {"run_orchestrated_agent", Gate::Locked},
      {"run_orchestrated_agent_stream", Gate::Locked},
      {"list_agent_runs", Gate::Locked},
      {"nano_banana_call", Gate::Open},
      {"stt_status", Gate::Open},
      {"set_stt_config", Gate::Locked},
      {"stt_transcribe", Gate::Open},
      {"tts_speak", Gate::Open},
      {"system_cpu_stats", Gate::Open},
      {"system_memory_disk", Gate::Open},
      {"system_processes", Gate::Open},
      {"system_network_stats", Gate::Open},
      {"system_battery", Gate::Open},
      {"system_kill_process", Gate::Open},
      {"system_vpn_status", Gate::Open},
      {"docker_list_containers", Gate::Open},
      {"docker_control", Gate::Open},
      {"docker_logs", Gate::Open},
      {"media_now_playing", Gate::Open},
      {"media_control", Gate::Open},
      {"capture_screenshot", Gate::Open},
      {"list_screenshots", Gate::Open},
      {"clipboard_read", Gate::Open},
      {"fetch_rss", Gate::Open},
      {"scan_project", Gate::Open},
      {"launch_session", Gate::Open},
      {"open_external_url", Gate::Open},
  };
  return list;
}

// The sets drop duplicates, so a name listed twice lowers the size below 61 and fails, even though
// the two sets might still be equal.
TEST_F(RouterTest, KnowsExactlyTheSixtyOneCommands) {
  std::set<std::string> listed, registered;
  for (const auto& c : command_list()) listed.insert(c.name);
  for (const auto& [name, command] : command_table()) registered.insert(std::string(name));
  EXPECT_EQ(listed.size(), 61u);
  EXPECT_EQ(registered, listed);
}

// No folding of case, no trimming and no other spelling; the last check shows that the empty
// answers come from the names and not from the setup.
TEST_F(RouterTest, NamesMatchExactly) {
  for (const char* name : {"List_chats", "list_chats ", "listChats", "LIST_CHATS", ""}) {
    EXPECT_FALSE(call(name, "{}").has_value()) << name;
  }
  EXPECT_TRUE(call("list_chats", "{}").has_value());
}

TEST_F(RouterTest, TwentyFourCommandsAreGated) {
  int gated = 0;
  for (const auto& c : command_list()) {
    // The comparison adds 1 for a gated row and 0 for an open one.
    gated += c.gate == Gate::Locked;
    auto it = command_table().find(c.name);
    // An ASSERT, because the next line reads through the iterator, which must not be the end.
    ASSERT_NE(it, command_table().end()) << c.name;
    EXPECT_EQ(it->second.gate, c.gate) << c.name;
  }
  EXPECT_EQ(gated, 24);
}

// One row of the decoding table. The label becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct DecodeCase {
  const char* label;
  const char* command;
  const char* args;
  // The key the rejection must name, or nullptr when the arguments must decode.
  const char* rejected_key;
};

// GoogleTest finds this by the argument's type and uses it in its messages; without it a row would
// be printed as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.label;
}

// Joins the router fixture to the parameter, so each row also gets its own state.
class RouterDecodeTest : public RouterTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(RouterDecodeTest, DecodesOrNamesTheFirstFailingKey) {
  const auto& c = GetParam();
  auto reply = call(c.command, c.args);
  ASSERT_TRUE(reply.has_value());
  if (c.rejected_key) {
    ASSERT_TRUE(is_argument_error(*reply)) << (*reply ? **reply : reply->error());
    // The backquotes are part of the match, so a longer key that merely contains this one does not
    // count. The command's name is checked in the same way.
    EXPECT_NE(reply->error().find(std::string("`") + c.rejected_key + "`"), std::string::npos)
        << reply->error();
    EXPECT_NE(reply->error().find(std::string("`") + c.command + "`"), std::string::npos)
        << reply->error();
  } else {
    // Asks only that the arguments decode. The app is still locked, so an accepted gated row such
    // as list_messages ends in "App is locked", which is not an argument error and passes.
    EXPECT_FALSE(is_argument_error(*reply)) << reply->error();
  }
}

const char* kAgent =
    R"({"id":"a","name":"A","enabled":true,"model":"m","mode":"x",)"
    R"("permissions":{"readChat":true,"writeMessages":false,"filesystem":true,"internet":false}})";
// At namespace scope because DecodeCase keeps only the pointer from c_str(); a temporary string
// would be gone before the test runs.
const std::string kAgentArgs = std::string(R"({"agent":)") + kAgent + "}";

// Numbers are tried at the edge of their type: retries takes 255 but not 256 or -1, devPort
// refuses 65536, pid refuses 4294967296, and timeoutMs takes 18446744073709551615 but not one
// more. A whole value written as `1e3` is refused too. Records may come as an object or as an
// array in field order, but not with parts missing. When several keys are missing, the first one
// in the command's order is named: `username`, then `pin`.
INSTANTIATE_TEST_SUITE_P(
    Table, RouterDecodeTest,
    ::testing::Values(
        DecodeCase{"list_messages_empty", "list_messages", "{}", "chatId"},
        DecodeCase{"list_messages_extra_key", "list_messages", R"({"chatId":"c","x":1})", nullptr},
        DecodeCase{"list_messages_null", "list_messages", R"({"chatId":null})", "chatId"},
        DecodeCase{"list_messages_number", "list_messages", R"({"chatId":7})", "chatId"},
        DecodeCase{"reply_to_missing", "send_message",
                   R"({"chatId":"c","senderId":"s","plaintext":"p"})", nullptr},
        DecodeCase{"reply_to_null", "send_message",
                   R"({"chatId":"c","senderId":"s","plaintext":"p","replyTo":null})", nullptr},
        DecodeCase{"reply_to_number", "send_message",
                   R"({"chatId":"c","senderId":"s","plaintext":"p","replyTo":5})", "replyTo"},
        DecodeCase{"retries_256", "run_orchestrated_agent",
                   R"({"agent":"a","input":"i","profile":"p","retries":256,"timeoutMs":1})",
                   "retries"},
        DecodeCase{"retries_negative", "run_orchestrated_agent",
                   R"({"agent":"a","input":"i","profile":"p","retries":-1,"timeoutMs":1})",
                   "retries"},
        DecodeCase{"retries_255", "run_orchestrated_agent",
                   R"({"agent":"a","input":"i","profile":"p","retries":255,"timeoutMs":1})",
                   nullptr},
        DecodeCase{"timeout_fraction", "run_orchestrated_agent",
                   R"({"agent":"a","input":"i","profile":"p","retries":1,"timeoutMs":1.5})",
                   "timeoutMs"},
        DecodeCase{"timeout_exponent", "run_orchestrated_agent",
                   R"({"agent":"a","input":"i","profile":"p","retries":1,"timeoutMs":1e3})",
                   "timeoutMs"},
        DecodeCase{"timeout_u64_max", "run_devin_agent",
                   R"({"agent":"a","input":"i","timeoutMs":18446744073709551615})", nullptr},
        DecodeCase{"timeout_past_u64", "run_devin_agent",
                   R"({"agent":"a","input":"i","timeoutMs":18446744073709551616})", "timeoutMs"},
        DecodeCase{"pid_past_u32", "system_kill_process", R"({"pid":4294967296})", "pid"},
        DecodeCase{"online_mode_string", "set_online_mode", R"({"onlineMode":"true"})",
                   "onlineMode"},
        DecodeCase{"online_mode_bool", "set_online_mode", R"({"onlineMode":true})", nullptr},
        DecodeCase{"bootstrap_no_args", "bootstrap_app", "{}", "username"},
        DecodeCase{"bootstrap_second_missing", "bootstrap_app", R"({"username":"u"})", "pin"},
        DecodeCase{"limit_null", "list_agent_runs", R"({"limit":null})", nullptr},
        DecodeCase{"limit_negative", "list_agent_runs", R"({"limit":-5})", nullptr},
        DecodeCase{"dev_port_past_u16", "scan_project",
                   R"({"projectId":"p","path":"/","devPort":65536})", "devPort"},
        DecodeCase{"urls_mixed", "fetch_rss", R"({"urls":["a",1]})", "urls"},
        DecodeCase{"agents_null", "launch_session", R"({"path":"/","agents":null})", nullptr},
        DecodeCase{"agent_object", "upsert_agent", kAgentArgs.c_str(), nullptr},
        DecodeCase{"agent_array", "upsert_agent",
                   R"({"agent":["a","A",true,"m","x",[true,false,true,false]]})", nullptr},
        DecodeCase{"agent_short_array", "upsert_agent", R"({"agent":["a","A",true,"m","x"]})",
                   "agent"},
        DecodeCase{
            "agent_missing_permission", "upsert_agent",
            R"({"agent":{"id":"a","name":"A","enabled":true,"model":"m","mode":"x","permissions":{"readChat":true}}})",
            "agent"},
        DecodeCase{"envelope_array", "ingest_remote_envelope",
                   R"({"envelope":["m","s","c","x",1,"n","g"]})", nullptr},
        DecodeCase{"envelope_float_time", "ingest_remote_envelope",
                   R"({"envelope":["m","s","c","x",1.5,"n","g"]})", "envelope"},
        DecodeCase{"payload_not_object", "list_messages", R"("raw")", "chatId"}),
    [](const auto& info) { return std::string(info.param.label); });

// The order shows to the caller: a malformed call gets its argument error even while locked, so
// the page learns of a bad call without having to unlock.
TEST_F(RouterTest, GateComesAfterDecoding) {
  // Locked at start: a well-formed gated call meets the gate, a malformed one its arguments.
  auto ok = call("list_messages", R"({"chatId":"c"})");
  // Three outcomes are told apart here: an unknown name, a success and a refusal. Only the last
  // passes.
  ASSERT_TRUE(ok && !*ok);
  EXPECT_EQ(ok->error(), "App is locked");
  EXPECT_TRUE(is_argument_error(*call("list_messages", "{}")));
}

TEST_F(RouterTest, PoisonedLockFlagIsReported) {
  // The app is locked as well, so the message below shows that poisoning is reported as itself and
  // not as an ordinary lock.
  state->locked.poison();
  auto reply = call("list_chats", "{}");
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error(), "Lock poisoned");
}

// The keys are out of alphabetical order on purpose of the check: `bFirst` before `aSecond` tells
// declared order from sorted order.
struct Sample {
  std::string b_first;
  std::optional<std::string> a_second;
  float ratio = 0;
  std::vector<std::int64_t> items;
};
// Pairs each JSON key with a member, in the order of output. The pointer parameter is never read;
// it only lets the overload be chosen by type without needing a Sample.
constexpr auto fields_of(const Sample*) {
  return std::tuple{field("bFirst", &Sample::b_first), field("aSecond", &Sample::a_second),
                    field("ratio", &Sample::ratio), field("items", &Sample::items)};
}

TEST_F(RouterTest, SerializesRecordsInFieldOrder) {
  auto command =
      make_command("sample", Gate::Open, {"text"}, [](CommandContext&, std::string text) {
        // 0.1f has no exact value and widened to double would print as 0.10000000149011612, so the
        // expected `0.1` shows that floats are written at their own precision. The empty optional
        // must appear as null and not be left out.
        return Sample{text, std::nullopt, 0.1f, {1, -2}};
      });
  CommandContext ctx{*state, events};
  // Calling the handler directly skips the name lookup and the gate, so the command need not be in
  // the table.
  auto reply = command.handler(ctx, Json::parse(R"({"text":"x"})"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, R"({"bFirst":"x","aSecond":null,"ratio":0.1,"items":[1,-2]})");
}

TEST_F(RouterTest, EmptyResultsAndErrorsBecomeReplies) {
  CommandContext ctx{*state, events};
  auto nothing =
      make_command("nothing", Gate::Open, [](CommandContext&) -> Result<void> { return {}; });
  // A command that returns nothing still replies with valid JSON, the word null, so the caller can
  // parse every success alike.
  EXPECT_EQ(*nothing.handler(ctx, Json::object()), "null");
  auto failing = make_command("failing", Gate::Open, [](CommandContext&) -> Result<bool> {
    return fail(ErrorKind::Io, "disk gone");
  });
  // The message arrives alone, without the error kind or the command's name.
  EXPECT_EQ(failing.handler(ctx, Json::object()).error(), "disk gone");
  // Text that is not UTF-8 cannot be written as JSON: the call is rejected, not mangled.
  auto bad =
      make_command("bad", Gate::Open, [](CommandContext&) { return std::string("\xff\xfe"); });
  // The bytes FF and FE occur nowhere in UTF-8, so the string cannot be written and the success
  // turns into an error reply.
  EXPECT_FALSE(bad.handler(ctx, Json::object()).has_value());
}

}  // namespace
}  // namespace vesk
