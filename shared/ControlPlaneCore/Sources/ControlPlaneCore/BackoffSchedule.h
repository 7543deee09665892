#pragma once

// Reconnect delays: base doubled per attempt, limited to cap (seconds).
struct BackoffSchedule {
    double base = 0.5;
    double cap = 8.0;

    static BackoffSchedule standard() { return {0.5, 8.0}; }
    double delay(int attempt) const;

    bool operator==(const BackoffSchedule &) const = default;
};
