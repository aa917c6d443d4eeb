-- The trouble codes a diagnostics read found, and those left after a clear.
ALTER TABLE production_record ADD COLUMN trouble_codes TEXT;
