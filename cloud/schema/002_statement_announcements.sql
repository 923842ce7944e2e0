-- Announce changes once per statement instead of once per row: the row
-- triggers' announcements were folded into one per user, table and type
-- anyway, but a 1,000-row upsert still paid for 1,000 trigger calls.
-- Transition tables give the owners of the changed rows in one pass.

CREATE FUNCTION velmora_announce_statement() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  owner uuid;
BEGIN
  FOR owner IN SELECT DISTINCT user_id FROM changed_rows LOOP
    PERFORM pg_notify('velmora_changes',
      json_build_object('user_id', owner, 'table', TG_TABLE_NAME, 'type', TG_OP)::text);
  END LOOP;
  RETURN NULL;
END
$$;

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['projects', 'folders', 'tasks', 'images', 'kv_settings'] LOOP
    EXECUTE format('DROP TRIGGER %I ON %I', t || '_announce', t);
    EXECUTE format('CREATE TRIGGER %I AFTER INSERT ON %I REFERENCING NEW TABLE AS changed_rows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION velmora_announce_statement()', t || '_announce_insert', t);
    EXECUTE format('CREATE TRIGGER %I AFTER UPDATE ON %I REFERENCING NEW TABLE AS changed_rows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION velmora_announce_statement()', t || '_announce_update', t);
    EXECUTE format('CREATE TRIGGER %I AFTER DELETE ON %I REFERENCING OLD TABLE AS changed_rows'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION velmora_announce_statement()', t || '_announce_delete', t);
  END LOOP;
END
$$;

DROP FUNCTION velmora_announce_change();
