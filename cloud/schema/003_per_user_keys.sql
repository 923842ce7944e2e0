-- Rows are keyed within their owner's rows: two accounts may hold a project,
-- folder or task with the same id (every install seeds the same demo ids and
-- daily notes are named by date), and one browser may subscribe for two
-- accounts. Existing rows keep their data; the old keys were unique across
-- all users, so they stay unique per user.

ALTER TABLE projects DROP CONSTRAINT projects_pkey, ADD PRIMARY KEY (user_id, id);
ALTER TABLE folders DROP CONSTRAINT folders_pkey, ADD PRIMARY KEY (user_id, id);
ALTER TABLE tasks DROP CONSTRAINT tasks_pkey, ADD PRIMARY KEY (user_id, id);
ALTER TABLE push_subscriptions DROP CONSTRAINT push_subscriptions_pkey, ADD PRIMARY KEY (user_id, endpoint);
