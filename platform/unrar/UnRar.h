// RAR extraction over libarchive.
