#pragma once

class RelayClient;

// The base of one group of RelayClient's operations (its accounts, Inbox,
// tasks, ...), each group declared in its own header beside the class and
// implemented in its RelayClient<Group>.cpp. RelayClient derives from every
// group, so `client.fetchTasks()` reads as before; a group holds no state and
// reaches the client's request pipeline through client(). Only RelayClient
// builds a group, so client() always names a whole client.
template <typename Group>
class RelayClientPart {
protected:
    RelayClientPart() = default;

    // The client this group is part of (RelayClient is complete where a
    // group's operations are defined).
    template <typename Client = RelayClient>
    const Client &client() const
    {
        return static_cast<const Client &>(static_cast<const Group &>(*this));
    }
};
