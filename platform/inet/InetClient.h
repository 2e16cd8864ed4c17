// Blocking HTTP client over libcurl.
