-- What a download left in the ECU's flash, which kernel it sent, and where a failure lay.
ALTER TABLE production_record ADD COLUMN failure_detail TEXT;
ALTER TABLE production_record ADD COLUMN kernel_source TEXT;
ALTER TABLE production_record ADD COLUMN kernel_label TEXT;
ALTER TABLE production_record ADD COLUMN kernel_sha256 TEXT;
ALTER TABLE production_record ADD COLUMN flash_state TEXT;
ALTER TABLE production_record ADD COLUMN image_crc32 TEXT;
ALTER TABLE production_record ADD COLUMN blocks_done INTEGER;
ALTER TABLE production_record ADD COLUMN blocks_total INTEGER;
ALTER TABLE production_record ADD COLUMN failed_block_address BIGINT;
