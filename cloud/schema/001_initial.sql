-- Accounts, the synced tables, push subscriptions, the object bucket and the
-- change announcements that realtime streams fan out.

CREATE TABLE users (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  email text NOT NULL UNIQUE,
  password_hash text NOT NULL,
  created_at bigint NOT NULL,
  email_confirmed_at bigint,
  confirmation_hash bytea UNIQUE
);

-- Tokens are kept only as SHA-256 digests; a row is one signed-in device.
CREATE TABLE auth_sessions (
  id bigserial PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  access_hash bytea NOT NULL UNIQUE,
  access_expires_at bigint NOT NULL,
  refresh_hash bytea NOT NULL UNIQUE,
  refresh_expires_at bigint NOT NULL,
  created_at bigint NOT NULL
);
CREATE INDEX auth_sessions_user ON auth_sessions (user_id);

-- Failed sign-ins per address, shared by every instance.
CREATE TABLE sign_in_failures (
  email text NOT NULL,
  at bigint NOT NULL
);
CREATE INDEX sign_in_failures_email_at ON sign_in_failures (email, at);

CREATE TABLE projects (
  id text PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  name text,
  content json,
  canvas json,
  kind text,
  folder_id text,
  text_color text,
  fill_color text,
  status_colors json,
  date_key text,
  created_at bigint,
  updated_at bigint NOT NULL,
  deleted_at bigint
);
CREATE INDEX projects_user_updated ON projects (user_id, updated_at, id);

CREATE TABLE folders (
  id text PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  name text,
  is_open boolean,
  parent_id text,
  created_at bigint,
  updated_at bigint NOT NULL,
  deleted_at bigint
);
CREATE INDEX folders_user_updated ON folders (user_id, updated_at, id);

CREATE TABLE tasks (
  id text PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  project_id text,
  text text,
  mark_id text,
  status text,
  priority text,
  due_date bigint,
  due_has_time boolean,
  created_at bigint,
  completed_at bigint,
  updated_at bigint NOT NULL,
  deleted_at bigint
);
CREATE INDEX tasks_user_updated ON tasks (user_id, updated_at, id);

CREATE TABLE images (
  hash text NOT NULL,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  data text,
  content_type text,
  size bigint,
  created_at bigint,
  updated_at bigint NOT NULL,
  deleted_at bigint,
  PRIMARY KEY (user_id, hash)
);
CREATE INDEX images_user_updated ON images (user_id, updated_at, hash);

CREATE TABLE kv_settings (
  key text NOT NULL,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  value json,
  created_at bigint,
  updated_at bigint NOT NULL,
  deleted_at bigint,
  PRIMARY KEY (user_id, key)
);
CREATE INDEX kv_settings_user_updated ON kv_settings (user_id, updated_at, key);

CREATE TABLE push_subscriptions (
  endpoint text PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  p256dh text,
  auth text,
  created_at bigint,
  updated_at bigint NOT NULL
);
CREATE INDEX push_subscriptions_user ON push_subscriptions (user_id, updated_at, endpoint);

CREATE TABLE storage_objects (
  bucket text NOT NULL,
  user_id uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  name text NOT NULL,
  content_type text NOT NULL,
  data bytea NOT NULL,
  updated_at bigint NOT NULL,
  PRIMARY KEY (bucket, user_id, name)
);

-- One small announcement per changed row. PostgreSQL folds identical payloads
-- within a transaction, so a 1,000-row upsert sends one message, not 1,000.
CREATE FUNCTION velmora_announce_change() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  owner uuid;
BEGIN
  IF TG_OP = 'DELETE' THEN owner := OLD.user_id; ELSE owner := NEW.user_id; END IF;
  PERFORM pg_notify('velmora_changes',
    json_build_object('user_id', owner, 'table', TG_TABLE_NAME, 'type', TG_OP)::text);
  RETURN NULL;
END
$$;

CREATE TRIGGER projects_announce AFTER INSERT OR UPDATE OR DELETE ON projects
  FOR EACH ROW EXECUTE FUNCTION velmora_announce_change();
CREATE TRIGGER folders_announce AFTER INSERT OR UPDATE OR DELETE ON folders
  FOR EACH ROW EXECUTE FUNCTION velmora_announce_change();
CREATE TRIGGER tasks_announce AFTER INSERT OR UPDATE OR DELETE ON tasks
  FOR EACH ROW EXECUTE FUNCTION velmora_announce_change();
CREATE TRIGGER images_announce AFTER INSERT OR UPDATE OR DELETE ON images
  FOR EACH ROW EXECUTE FUNCTION velmora_announce_change();
CREATE TRIGGER kv_settings_announce AFTER INSERT OR UPDATE OR DELETE ON kv_settings
  FOR EACH ROW EXECUTE FUNCTION velmora_announce_change();
