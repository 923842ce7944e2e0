/*
 * Builds the SQL for JSON records from one TableSpec per table, so the column order in the
 * statement text and the order of the binds in putRow() must agree. On the way in, a project
 * record passes through splitProjectRow(), which lifts its two documents out as text of their own.
 * On the way out they are joined again: getRow() parses the parts and assigns them, while visit()
 * splices text without parsing, for the row visitors. Column text is parsed, copied or handed on
 * before its statement steps again or is reset.
 */
#include "app/db/rows.h"

#include "app/db/json_parse.h"

#include <algorithm>

namespace velmora::store {

namespace {

std::string columnList(const TableSpec& spec) {
  std::string s = spec.key;
  for (const char* c : spec.indexed) {
    s += ", ";
    s += c;
  }
  return s;
}

// Lists the columns by name, so their physical order in the table does not matter. For folders
// this gives `INSERT OR REPLACE INTO folders (id, createdAt, parentId, json) VALUES (?, ?, ?, ?)`:
// one mark for the key, one per indexed member and one for the JSON.
std::string insertSql(const TableSpec& spec) {
  std::string s = "INSERT OR REPLACE INTO ";
  s += spec.name;
  s += " (" + columnList(spec) + (spec.splitsDocuments ? ", json, content, canvas) VALUES (?" : ", json) VALUES (?");
  for (size_t i = 0; i < spec.indexed.size(); ++i) s += ", ?";
  s += spec.splitsDocuments ? ", ?, ?, ?)" : ", ?)";
  return s;
}

// Text that is not valid UTF-8 is stored with replacement characters rather
// than failing the write.
std::string dumpValue(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Index just past the string that starts at text[i] (a quote).
size_t skipString(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    // A backslash also skips the character after it, so an escaped quote does not end the string.
    // Text that stops inside the string yields its full length.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Index just past the value that starts at text[i].
size_t skipValue(std::string_view text, size_t i) {
  // Braces and brackets share one depth count, which is enough for well-formed JSON. Strings
  // inside are skipped whole, so in `{"a":"}"}` the quoted brace does not close the object.
  if (i >= text.size()) return i;
  if (text[i] == '"') return skipString(text, i);
  if (text[i] == '{' || text[i] == '[') {
    int depth = 0;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        // One less than the index past the string, because the loop's own increment follows.
        i = skipString(text, i) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return text.size();
  }
  while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !isSpace(text[i])) ++i;
  return i;
}

struct Span {
  size_t begin = 0, end = 0;
};

// Where the value of the top-level member `name` lies in an object's text.
std::optional<Span> memberValue(std::string_view text, std::string_view name) {
  // Walks the members in order and jumps over each value whole, so a `content` nested inside
  // another member does not match. In `{"id":"p1","content":null}` the name `content` gives the
  // span 21 to 25, which is the `null`. Reaching the closing brace gives nullopt.
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  ++i;
  for (;;) {
    while (i < text.size() && (isSpace(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    const size_t keyEnd = skipString(text, i);
    // keyEnd lies past the closing quote, so both quotes come off the length: for `"id"` starting
    // at 1, keyEnd is 5 and the length is 5 - 1 - 2 = 2. The name is compared as written, with
    // escapes left undecoded.
    const std::string_view key = text.substr(i + 1, keyEnd - i - 2);
    i = keyEnd;
    while (i < text.size() && (isSpace(text[i]) || text[i] == ':')) ++i;
    const size_t valueEnd = skipValue(text, i);
    if (key == name) return Span{i, valueEnd};
    i = valueEnd;
  }
}

}  // namespace

// Expects an object; putRow() checks that first. A member that is present but null gives the text
// `null` in its column, while an absent one stays nullopt and becomes a NULL column, which keeps
// the two cases apart.
SplitRow splitProjectRow(const Json& row) {
  SplitRow out;
  out.json = "{";
  bool first = true;
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (!first) out.json += ',';
    first = false;
    // Dumping the name as a JSON value adds the quotes and any escapes it needs.
    out.json += dumpValue(Json(it.key()));
    out.json += ':';
    if (it.key() == kDocumentMembers[0]) {
      out.content = dumpValue(it.value());
      out.json += "null";
    } else if (it.key() == kDocumentMembers[1]) {
      out.canvas = dumpValue(it.value());
      out.json += "null";
    } else {
      out.json += dumpValue(it.value());
    }
  }
  out.json += '}';
  return out;
}

// Works on text alone, so large documents are copied but not parsed. With content `[2]`,
// `{"content":null,"x":1}` becomes `{"content":[2],"x":1}`. A nullopt argument leaves the text as
// it is for that member.
std::string composeProjectRow(std::string_view json, std::optional<std::string_view> content,
                              std::optional<std::string_view> canvas) {
  struct Put {
    Span at;
    std::string_view name, value;
  };
  std::vector<Put> puts;
  std::vector<std::pair<std::string_view, std::string_view>> appended;
  const std::pair<std::string_view, std::optional<std::string_view>> members[] = {{kDocumentMembers[0], content},
                                                                                  {kDocumentMembers[1], canvas}};
  for (const auto& [name, value] : members) {
    if (!value) continue;
    if (auto span = memberValue(json, name)) {
      puts.push_back({*span, name, *value});
    } else {
      appended.emplace_back(name, *value);
    }
  }
  if (puts.empty() && appended.empty()) return std::string(json);
  // The copy below runs once from left to right, and a row may hold canvas before content.
  std::sort(puts.begin(), puts.end(), [](const Put& a, const Put& b) { return a.at.begin < b.at.begin; });
  std::string out;
  size_t size = json.size();
  for (const Put& p : puts) size += p.value.size();
  // The 4 covers the comma, the two quotes and the colon around an appended member.
  for (const auto& [n, v] : appended) size += n.size() + v.size() + 4;
  out.reserve(size);
  size_t from = 0;
  for (const Put& p : puts) {
    out.append(json.substr(from, p.at.begin - from));
    out.append(p.value);
    from = p.at.end;
  }
  std::string_view rest = json.substr(from);
  if (appended.empty()) {
    out.append(rest);
    return out;
  }
  // A member without its placeholder (a row edited by hand) goes last.
  const size_t close = rest.rfind('}');
  // Drops the closing brace so that members can follow; it is put back at the end.
  out.append(rest.substr(0, close));
  // Decides whether the first appended member needs a comma: after `{}` only `{` is left, so
  // content `[2]` gives `{"content":[2]}` without one.
  bool empty = true;
  for (char c : out) {
    if (!isSpace(c) && c != '{') {
      empty = false;
      break;
    }
  }
  for (const auto& [name, value] : appended) {
    if (!empty) out += ',';
    empty = false;
    out += '"';
    out.append(name);
    out += "\":";
    out.append(value);
  }
  out += '}';
  return out;
}

// The specs are function statics, so the returned reference stays valid while the program runs.
// They describe the current schema: for projects, putRow() and getRow() name content and canvas
// and therefore need the version 6 columns to exist.
const TableSpec& tableSpec(Table table) {
  static const TableSpec kProjects{"projects", "id", {"folderId", "updatedAt", "createdAt"}, true};
  static const TableSpec kTasks{
      "tasks", "id", {"projectId", "status", "priority", "dueDate", "createdAt", "completedAt"}};
  static const TableSpec kFolders{"folders", "id", {"createdAt", "parentId"}};
  static const TableSpec kMeta{"meta", "key", {}};
  static const TableSpec kImages{"images", "hash", {"createdAt"}};
  switch (table) {
    case Table::kProjects: return kProjects;
    case Table::kTasks: return kTasks;
    case Table::kFolders: return kFolders;
    case Table::kMeta: return kMeta;
    case Table::kImages: return kImages;
  }
  return kProjects;
}

Status putRow(Database& db, Table table, const Json& row) {
  const TableSpec& spec = tableSpec(table);
  if (!row.is_object()) return Status::Error(std::string("a ") + spec.name + " row must be an object");
  auto key = row.find(spec.key);
  if (key == row.end() || !key->is_string()) {
    return Status::Error(std::string("a ") + spec.name + " row has no text " + spec.key);
  }
  auto stmt = db.cached(insertSql(spec));
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  // Bind positions follow insertSql(). For projects, 1 is the id, 2 to 4 the indexed members, 5
  // the JSON, 6 content and 7 canvas.
  int i = 1;
  st.bind(i++, std::string_view(key->get_ref<const std::string&>()));
  for (const char* column : spec.indexed) {
    auto it = row.find(column);
    if (it == row.end()) {
      // An absent member must still fill its position, or the later values would have no matching
      // column.
      st.bindNull(i++);
    } else {
      st.bindScalar(i++, *it);
    }
  }
  if (!spec.splitsDocuments) {
    st.bind(i, std::string_view(dumpValue(row)));
    return st.run();
  }
  SplitRow split = splitProjectRow(row);
  st.bind(i++, std::string_view(split.json));
  for (const auto* column : {&split.content, &split.canvas}) {
    if (*column) {
      st.bind(i++, std::string_view(**column));
    } else {
      st.bindNull(i++);
    }
  }
  return st.run();
}

// A missing row is a success holding nullopt; malformed JSON in the row or in either document
// column is an error.
Result<std::optional<Json>> getRow(Database& db, Table table, std::string_view key) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.cached(std::string("SELECT json") + (spec.splitsDocuments ? ", content, canvas" : "") + " FROM " +
                        spec.name + " WHERE " + spec.key + " = ?");
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  st.bind(1, key);
  auto row = st.step();
  if (!row.ok()) return row.status();
  if (!row.value()) {
    st.reset();
    return std::optional<Json>();
  }
  auto parsed = parseJson(st.columnText(0));
  if (parsed && spec.splitsDocuments && parsed->is_object()) {
    // The members go back into their placeholders, keeping the row's order.
    for (int c = 0; c < 2 && parsed; ++c) {
      // A NULL column means the record lacks the member, so nothing is added for it.
      if (st.isNull(1 + c)) continue;
      auto member = parseJson(st.columnText(1 + c));
      if (!member) {
        // Also ends the loop, and leads to the malformed-JSON error below.
        parsed.reset();
      } else {
        (*parsed)[kDocumentMembers[c]] = std::move(*member);
      }
    }
  }
  st.reset();
  if (!parsed) {
    return Status::Error(std::string("the ") + spec.name + " row " + std::string(key) + " holds malformed JSON");
  }
  return parsed;
}

// Deleting a key that has no row is not an error in SQLite.
Status deleteRow(Database& db, Table table, std::string_view key) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.cached(std::string("DELETE FROM ") + spec.name + " WHERE " + spec.key + " = ?");
  if (!stmt.ok()) return stmt.status();
  stmt.value()->bind(1, key);
  return stmt.value()->run();
}

Status clearTable(Database& db, Table table) {
  return db.exec((std::string("DELETE FROM ") + tableSpec(table).name).c_str());
}

namespace {

std::optional<std::string_view> columnOrNull(Statement& st, int column) {
  if (st.isNull(column)) return std::nullopt;
  return st.columnText(column);
}

// Columns: key, json, and for split tables content and canvas.
Status visit(Statement& st, const RowVisitor& fn, bool composed) {
  // Declared outside the loop because `json` points into it while the visitor runs.
  std::string row;
  for (;;) {
    auto step = st.step();
    if (!step.ok()) return step.status();
    if (!step.value()) break;
    std::string_view json = st.columnText(1);
    if (composed) {
      // `composed` requires a statement that selects four columns; a caller that selects only key
      // and json passes false.
      row = composeProjectRow(json, columnOrNull(st, 2), columnOrNull(st, 3));
      json = row;
    }
    // Both views hold only during this call, since the next step replaces the column text and the
    // next composed row overwrites the buffer. A visitor that keeps them must copy.
    Status s = fn(st.columnText(0), json);
    if (!s.ok()) {
      // Stopping early leaves the statement in the middle of its rows, so it is reset before the
      // visitor's error goes back.
      st.reset();
      return s;
    }
  }
  st.reset();
  return Status::Ok();
}

}  // namespace

namespace {
std::string selectColumns(const TableSpec& spec) {
  return std::string("SELECT ") + spec.key + (spec.splitsDocuments ? ", json, content, canvas FROM " : ", json FROM ") +
         spec.name;
}
}  // namespace

Status forEachRow(Database& db, Table table, const RowVisitor& fn) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.prepare(selectColumns(spec) + " ORDER BY " + spec.key);
  if (!stmt.ok()) return stmt.status();
  return visit(stmt.value(), fn, spec.splitsDocuments);
}

// `column` becomes part of the SQL because a name cannot be bound, so it must be a real column
// name. `value` is bound as text, and SQLite does not treat text as equal to a number held in
// these untyped columns.
Status forEachRowWhere(Database& db, Table table, const char* column, std::string_view value,
                       const RowVisitor& fn) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.cached(selectColumns(spec) + " WHERE " + column + " = ? ORDER BY " + spec.key);
  if (!stmt.ok()) return stmt.status();
  stmt.value()->bind(1, value);
  return visit(*stmt.value(), fn, spec.splitsDocuments);
}

// Selecting only id and json is what keeps the document columns unread.
Status forEachProjectMeta(Database& db, const RowVisitor& fn) {
  auto stmt = db.prepare("SELECT id, json FROM projects ORDER BY id");
  if (!stmt.ok()) return stmt.status();
  return visit(stmt.value(), fn, false);
}

Result<std::optional<DocumentColumns>> readDocumentColumns(Database& db, std::string_view id) {
  auto stmt = db.cached("SELECT content, canvas FROM projects WHERE id = ?");
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  st.bind(1, id);
  auto row = st.step();
  if (!row.ok()) {
    st.reset();
    return row.status();
  }
  std::optional<DocumentColumns> out;
  if (row.value()) {
    // Set before the NULL checks, so that a row with two NULL columns differs from no row at all.
    out.emplace();
    if (!st.isNull(0)) out->content = std::string(st.columnText(0));
    if (!st.isNull(1)) out->canvas = std::string(st.columnText(1));
  }
  st.reset();
  return out;
}

// The keys are copied and the statement is reset before returning, so the caller can change the
// table while going through the list.
Result<std::vector<std::string>> keysWhere(Database& db, Table table, const char* column, std::string_view value) {
  const TableSpec& spec = tableSpec(table);
  auto stmt = db.cached(std::string("SELECT ") + spec.key + " FROM " + spec.name + " WHERE " + column +
                        " = ? ORDER BY " + spec.key);
  if (!stmt.ok()) return stmt.status();
  Statement& st = *stmt.value();
  st.bind(1, value);
  std::vector<std::string> keys;
  for (;;) {
    auto row = st.step();
    if (!row.ok()) {
      st.reset();
      return row.status();
    }
    if (!row.value()) break;
    keys.emplace_back(st.columnText(0));
  }
  st.reset();
  return keys;
}

Status putMeta(Database& db, std::string_view key, const Json& value) {
  Json row = Json::object();
  row["key"] = std::string(key);
  row["value"] = value;
  return putRow(db, Table::kMeta, row);
}

// No row gives nullopt, while a row without a `value` member gives JSON null.
Result<std::optional<Json>> getMetaValue(Database& db, std::string_view key) {
  auto row = getRow(db, Table::kMeta, key);
  if (!row.ok()) return row.status();
  if (!row.value()) return std::optional<Json>();
  const Json& r = *row.value();
  auto it = r.find("value");
  return std::optional<Json>(it == r.end() ? Json() : *it);
}

}  // namespace velmora::store
