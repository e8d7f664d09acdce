#pragma once

// Every SQL text of the SQLite store, in one place for the store and for the benchmark that
// runs the same statements without the server around them. Parameters are always bound.
namespace SkardenServer::SqliteStatements {

inline constexpr int SchemaVersion = 1;

inline constexpr const char* SchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS players(
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    best INTEGER
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS players_by_best ON players(best DESC, id DESC) WHERE best IS NOT NULL;
CREATE TABLE IF NOT EXISTS sessions(
    id TEXT PRIMARY KEY NOT NULL,
    platform TEXT NOT NULL,
    last_login INTEGER,
    last_logout INTEGER
) WITHOUT ROWID;
)sql";

// ?1 id, ?2 name, ?3 distance
inline constexpr const char* SubmitBestSql = R"sql(
INSERT INTO players(id, name, best) VALUES(?1, ?2, ?3)
ON CONFLICT(id) DO UPDATE SET
    best = CASE WHEN best IS NULL OR excluded.best > best THEN excluded.best ELSE best END,
    name = CASE WHEN name = '' THEN excluded.name ELSE name END
)sql";

// ?1 id, ?2 name; changes no row for an unknown id
inline constexpr const char* RenameSql = "UPDATE players SET name = ?2 WHERE id = ?1";

// ?1 count; walks players_by_best
inline constexpr const char* TopSql = R"sql(
SELECT id, name, best FROM players WHERE best IS NOT NULL ORDER BY best DESC, id DESC LIMIT ?1
)sql";

// ?1 id
inline constexpr const char* FindSql = "SELECT name, best FROM players WHERE id = ?1";

// ?1 id, ?2 platform, ?3 seconds since 1970
inline constexpr const char* LogInSql = R"sql(
INSERT INTO sessions(id, platform, last_login) VALUES(?1, ?2, ?3)
ON CONFLICT(id) DO UPDATE SET platform = excluded.platform, last_login = excluded.last_login
)sql";

inline constexpr const char* LogOutSql = R"sql(
INSERT INTO sessions(id, platform, last_logout) VALUES(?1, ?2, ?3)
ON CONFLICT(id) DO UPDATE SET platform = excluded.platform, last_logout = excluded.last_logout
)sql";

}  // namespace SkardenServer::SqliteStatements
