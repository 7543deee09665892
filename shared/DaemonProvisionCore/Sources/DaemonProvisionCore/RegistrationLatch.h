#pragma once

// Keeps a second registration of this machine with the account from starting
// while one is under way. Used from the GUI thread only.
class RegistrationLatch {
public:
    static RegistrationLatch &shared();

    bool begin();
    void end();
    bool isInFlight() const { return m_inFlight; }

    // Holds the latch for a scope; releases it on every path out.
    class Scope {
    public:
        explicit Scope(RegistrationLatch &latch) : m_latch(latch), m_taken(latch.begin()) {}
        ~Scope()
        {
            if (m_taken)
                m_latch.end();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        bool taken() const { return m_taken; }

    private:
        RegistrationLatch &m_latch;
        bool m_taken;
    };

private:
    bool m_inFlight = false;
};
