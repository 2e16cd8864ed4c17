#pragma once

class TOracleSession;

// Generated access-control data for trying the programs out: card holders of several user types
// with Russian names, departments and jobs, free and lost card records, a few faulty personnel
// numbers and a duplicate card code for the diagnostics, and a log of events of several kinds.
// The same numbers always give the same data.
struct SampleSize {
    int CardHolders = 400;
    int LogEvents = 5000;
};

// Fills the (empty) access-control tables through the session and commits.
void LoadSampleData(TOracleSession& vardo, const SampleSize& size = {});
