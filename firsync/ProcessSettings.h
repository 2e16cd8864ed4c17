#pragma once

// Settings of the C library that the transfer and the diagnostics depend on for their speed. Called
// first thing in main(), before any other thread exists.
void ApplyProcessSettings();
