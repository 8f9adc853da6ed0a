/*
 * Wraps SQLite in two owning types. Statement holds one prepared statement, binds values by index
 * and reads columns of the current row. Database holds the connection. It opens with WAL
 * journaling, NORMAL sync, foreign keys and a five-second busy wait, then upgrades the schema.
 * SQLite failures become a DatabaseError carrying SQLite's message. Migrations run in order, each
 * in its own transaction that also records the new user_version, so a failure leaves the file at
 * the last completed version.
 */
#include "backend/database.h"

namespace orvik::backend {

namespace {

// Reads the connection's latest error message, so it must be called right after the failing SQLite
// call, before another call on the same connection replaces that message.
[[noreturn]] void fail(sqlite3 *db, std::string_view what)
{
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Each entry brings the schema from version i to i + 1; existing databases
// keep their data across upgrades.
constexpr const char *migrations[] = {
    R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE TABLE devices (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  name TEXT NOT NULL,
  platform TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  revoked_at INTEGER
);
CREATE INDEX devices_by_user ON devices(user_id, created_at);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL REFERENCES devices(id),
  token_hash TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  confirmed_at INTEGER,
  confirm_code_hash TEXT UNIQUE,
  revoked_at INTEGER
);
CREATE TABLE synced_settings (
  user_id TEXT PRIMARY KEY REFERENCES users(id),
  mode TEXT NOT NULL,
  input_language TEXT NOT NULL,
  output_language TEXT NOT NULL,
  paste_behavior TEXT NOT NULL,
  auto_copy INTEGER NOT NULL,
  hotkey TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE history (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  user_id TEXT NOT NULL REFERENCES users(id),
  job_id TEXT NOT NULL,
  text TEXT NOT NULL,
  mode TEXT NOT NULL,
  source TEXT NOT NULL,
  input_language TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX history_by_user ON history(user_id, seq);
CREATE INDEX history_by_age ON history(created_at);
CREATE TABLE usage (
  user_id TEXT NOT NULL REFERENCES users(id),
  day TEXT NOT NULL,
  seconds REAL NOT NULL,
  PRIMARY KEY (user_id, day)
);
CREATE TABLE telegram_links (
  user_id TEXT PRIMARY KEY REFERENCES users(id),
  code_hash TEXT UNIQUE,
  code_expires_at INTEGER,
  tg_username TEXT,
  linked_at INTEGER,
  last_used_at INTEGER,
  privacy_accepted_at INTEGER
);
)sql",
};

}  // namespace

Statement::Statement(sqlite3 *db, std::string_view sql) : db_(db)
{
    // The tail pointer is nullptr, so only the first statement in `sql` is compiled and any text
    // after it is ignored. Multi-statement scripts go through Database::exec.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(db, "could not prepare a statement");
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement &Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed string need not outlive this
    // call.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "could not bind a value");
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        fail(db_, "could not bind a value");
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK)
        fail(db_, "could not bind a value");
    return *this;
}

Statement &Statement::bind(int index, std::nullopt_t)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        fail(db_, "could not bind a value");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result code throws, for example a constraint violation or a lock still held after
    // the busy timeout.
    fail(db_, "statement failed");
}

void Statement::run()
{
    // Rows, if any, are stepped through and dropped until the statement is done.
    while (step()) {
    }
}

bool Statement::is_null(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    // A NULL column yields an empty string; use optional_text to tell the two apart. The length
    // comes from sqlite3_column_bytes, read after sqlite3_column_text, so embedded zero bytes are
    // kept.
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const
{
    if (is_null(column))
        return std::nullopt;
    return text(column);
}

std::int64_t Statement::int64(int column) const
{
    // A NULL column reads as 0.
    return sqlite3_column_int64(stmt_, column);
}

std::optional<std::int64_t> Statement::optional_int64(int column) const
{
    if (is_null(column))
        return std::nullopt;
    return int64(column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

std::unique_ptr<Database> Database::open(const std::filesystem::path &file)
{
    sqlite3 *db = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still allocate a handle, which carries the better message and must be
        // closed.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DatabaseError("could not open " + file.string() + ": " + message);
    }
    std::unique_ptr<Database> database(new Database(db));
    // A write that finds the file locked by another connection retries for up to 5000 ms before
    // failing.
    sqlite3_busy_timeout(db, 5000);
    database->exec("PRAGMA journal_mode = WAL");
    database->exec("PRAGMA synchronous = NORMAL");
    // This setting applies to one connection only, so it is set on every open.
    database->exec("PRAGMA foreign_keys = ON");
    database->migrate();
    return database;
}

Database::~Database()
{
    sqlite3_close(db_);
}

void Database::exec(const std::string &sql)
{
    char *message = nullptr;
    // Unlike prepare, this runs every statement in the string, which the multi-statement migration
    // scripts need.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DatabaseError("database statement failed: " + text);
    }
}

std::int64_t Database::changes() const
{
    // Counts only the most recent INSERT, UPDATE or DELETE on this connection, so read it under
    // the same lock before running another statement.
    return sqlite3_changes64(db_);
}

void Database::migrate()
{
    std::int64_t version = 0;
    {
        Statement query(db_, "PRAGMA user_version");
        if (query.step())
            version = query.int64(0);
    }
    // For example, a new file reads user_version 0 and with one migration runs migrations[0], then
    // stores 1. At 1, the loop does nothing. Above 1, the file is refused.
    constexpr auto latest = static_cast<std::int64_t>(std::size(migrations));
    if (version > latest)
        throw DatabaseError("the database was written by a newer orvik-backend (schema " + std::to_string(version) +
                            ")");
    for (; version < latest; ++version) {
        transaction([&] {
            exec(migrations[version]);
            // Set inside the same transaction as the schema change, so the version and the tables
            // commit or roll back together.
            exec("PRAGMA user_version = " + std::to_string(version + 1));
        });
    }
}

}  // namespace orvik::backend
