-- history looks records up by engine, by frame and by time, newest first.
CREATE INDEX production_record_engine ON production_record (engine_number, recorded_at);
CREATE INDEX production_record_frame ON production_record (frame_number, recorded_at);
CREATE INDEX production_record_time ON production_record (recorded_at);
