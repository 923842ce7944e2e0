/*
 * Builds the account, the sync engine and what they depend on, forwards their state changes to the
 * event bus, and exposes them as commands. The constructor wires them with raw pointers and
 * references, so an object is created after those it uses. A sign-in flows from a command to the
 * account, which passes the active flag to the database and the user to the engine; replies are
 * snapshots of the account or sync state. The command callbacks hold plain pointers into this
 * module, so the commands must not be invoked once it is destroyed.
 */
#include "app/sync/sync_module.h"

#include <iostream>

#include "app/sync/session_file.h"

namespace velmora::sync {

namespace {

using core::ArgSpec;
using core::ArgType;
using core::CommandSpec;
using core::InvokeResult;

// Throws when the key is absent or not a string, so a command may ask just for keys its own schema
// declares as strings.
std::string text(const Json& args, const char* key) { return args.at(key).get<std::string>(); }

}  // namespace

SyncModule::SyncModule(SyncModuleOptions o) : options_(std::move(o)) {
  // Filled in before the copies below are made: calling an empty std::function throws, and the
  // session, the engine and the account each get a copy.
  if (!options_.log) options_.log = [](const std::string& line) { std::cerr << line << std::endl; };
  core::EventLoop& loop = *options_.loop;
  core::EventBus* events = options_.events;
  http_ = std::make_unique<BackendHttp>(options_.backend);
  session_ = std::make_unique<AuthSession>(*http_, options_.dataDir + "/" + kSessionFileName, loop.clock(),
                                           options_.log);
  // A backend given in the options is borrowed and has to outlive this module; ownApi_ then stays
  // null. The session is built over http_ in both cases.
  if (options_.api) {
    api_ = options_.api;
  } else {
    ownApi_ = std::make_unique<HttpBackendApi>(*http_, *session_);
    api_ = ownApi_.get();
  }
  status_ = std::make_unique<SyncStatusStore>([events](const SyncState& s) {
    if (events) events->emit("sync:status", s.toJson());
  });

  SyncEngineOptions eo;
  eo.loop = &loop;
  eo.database = options_.database;
  eo.store = options_.store;
  eo.session = session_.get();
  eo.api = api_;
  eo.status = status_.get();
  eo.configured = options_.backend.configured();
  eo.realtime = options_.realtime;
  eo.log = options_.log;
  engine_ = std::make_unique<SyncEngine>(std::move(eo));
  // Attached before the account exists, so the activation handlers are registered by the time the
  // account can first call setSyncActive.
  engine_->attach();

  AccountStoreOptions ao;
  ao.loop = &loop;
  ao.configured = options_.backend.configured();
  ao.session = session_.get();
  ao.api = api_;
  // A sign-in reaches the engine by two routes: the active flag goes through the database and its
  // registered handlers, the user id directly through setUser.
  ao.setSyncActive = [db = options_.database](bool active) { db->setSyncActive(active); };
  ao.userChanged = [engine = engine_.get()](const std::optional<std::string>& id) { engine->setUser(id); };
  ao.changed = [events](const AccountState& s) {
    if (events) events->emit("account:changed", s.toJson());
  };
  ao.log = options_.log;
  account_ = std::make_unique<AccountStore>(std::move(ao));
}

SyncModule::~SyncModule() {
  // The account's worker may still post a sign-in to the engine: it goes first.
  account_.reset();
  // The engine's destructor waits for the worker's current job, which may still use the status,
  // the API and the session. Those members are declared earlier, so they are destroyed after this
  // body has run.
  engine_.reset();
}

void SyncModule::start() {
  // Posting makes initAuth run on the core loop even when start() is called before the loop runs.
  // The module must still exist when the task is reached.
  options_.loop->post([this] { account_->initAuth(); });
}

void SyncModule::shutdown() { engine_->shutdown(); }

void SyncModule::registerCommands(core::CommandRegistry& registry) {
  AccountStore* account = account_.get();
  SyncEngine* engine = engine_.get();
  SyncStatusStore* status = status_.get();
  auto sync = [&registry](const char* name, std::vector<ArgSpec> schema, std::function<Json(const Json&)> perform) {
    registry.add(CommandSpec{name, std::move(schema), std::move(perform)});
  };
  auto async = [&registry](const char* name, std::vector<ArgSpec> schema,
                           std::function<void(const Json&, CommandSpec::Reply)> perform) {
    CommandSpec spec{name, std::move(schema), nullptr};
    spec.performAsync = std::move(perform);
    registry.add(std::move(spec));
  };
  const std::vector<ArgSpec> credentials = {{"email", ArgType::kString}, {"password", ArgType::kString}};

  sync("getAccountState", {}, [account](const Json&) { return account->state().toJson(); });
  sync("getSyncStatus", {}, [status](const Json&) { return status->state().toJson(); });
  async("signIn", credentials, [account](const Json& a, CommandSpec::Reply reply) {
    // The state is read inside the completion, so the reply shows how the attempt ended and not
    // the state before it.
    account->doSignIn(text(a, "email"), text(a, "password"),
                      [account, reply] { reply(InvokeResult::success(account->state().toJson())); });
  });
  async("signUp", credentials, [account](const Json& a, CommandSpec::Reply reply) {
    account->doSignUp(text(a, "email"), text(a, "password"),
                      [account, reply] { reply(InvokeResult::success(account->state().toJson())); });
  });
  async("signOut", {}, [account](const Json&, CommandSpec::Reply reply) {
    account->doSignOut([account, reply] { reply(InvokeResult::success(account->state().toJson())); });
  });
  sync("clearAuthError", {}, [account](const Json&) {
    account->clearError();
    return account->state().toJson();
  });
  async("syncNow", {}, [engine, status](const Json&, CommandSpec::Reply reply) {
    // The run's own Status is dropped: the reply is a success even after a failed run, and the
    // caller reads the outcome from the sync status.
    engine->runSync([status, reply](const Status&) { reply(InvokeResult::success(status->state().toJson())); });
  });
  sync("syncWindowFocused", {}, [engine](const Json&) {
    engine->windowFocused();
    return Json();
  });
  sync("syncOnline", {{"online", ArgType::kBoolean}}, [engine](const Json& a) {
    engine->setOnline(a.at("online").get<bool>());
    return Json();
  });
  sync("syncPageVisible", {{"visible", ArgType::kBoolean}}, [engine](const Json& a) {
    engine->setPageVisible(a.at("visible").get<bool>());
    return Json();
  });
}

}  // namespace velmora::sync
