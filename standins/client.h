// What the two clients have in common: their connections, and a script of faults.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "standins/bridge_link.h"

namespace standin {

enum class Call { Open, Read, Write, Close };

enum class Fault {
    None,
    Fail,     // FALSE with ERROR_BROKEN_PIPE; a write still claims its whole count, and a close still closes
    Silence,  // a read or a write succeeds with 0 bytes; an open or a close has no effect
    Short,    // a write succeeds with all but its last byte, and the client sees none of them
    Crash,    // an access violation
    Throw,    // a C++ exception
};

// A little-endian integer of a message.
template <class T>
T Field(std::string_view bytes, size_t offset) {
    if (offset + sizeof(T) > bytes.size()) throw std::out_of_range("message too short");
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// A channel's handle is the address of its Connection, which has a member open. One at a time in a process.
template <class Connection>
class Client : public Peer {
public:
    // Asked before every bridge call, which are numbered from 0. No lock is held, so it may block.
    std::function<Fault(Call, int index)> script;
    std::atomic<int> calls = 0;

    // Neither decodes nor keeps a document, and allocates nothing for it.
    bool acknowledgeOnly = false;

    std::deque<Connection> connections;
    std::vector<std::string> violations;  // of the protocol, by the monitor

    size_t OpenChannels() const { return std::ranges::count(connections, true, &Connection::open); }

    BOOL Write(HANDLE channel, const char* data, DWORD size, DWORD* written) final {
        const Fault fault = NextFault(Call::Write);
        *written = fault == Fault::Silence ? 0 : size - (fault == Fault::Short);
        if (fault != Fault::None) return fault != Fault::Fail || Fail(ERROR_BROKEN_PIPE);
        return Use(channel, [&](Connection& connection) { *written = Take(connection, {data, size}); });
    }

    BOOL Close(HANDLE channel) final {
        return NextFault(Call::Close) != Fault::Silence &&
               Use(channel, [](Connection& connection) { connection.open = false; });
    }

protected:
    ~Client() = default;

    // Returns how many of the bytes it took.
    virtual size_t Take(Connection& connection, std::string_view bytes) = 0;

    Fault NextFault(Call call) {
        const int index = calls++;
        const Fault fault = script ? script(call, index) : Fault::None;
        if (fault == Fault::Throw) throw std::runtime_error("scripted");
        volatile int* volatile nowhere = nullptr;
        if (fault == Fault::Crash) *nowhere = 0;
        return fault;
    }

    // Runs action on an open connection. Whatever it throws is a violation.
    template <class Action>
    BOOL Use(HANDLE channel, Action action) {
        const std::scoped_lock lock(mutex_);
        try {
            const auto isChannel = [=](const Connection& candidate) { return &candidate == channel; };
            const auto connection = std::find_if(connections.rbegin(), connections.rend(), isChannel);
            Require(connection != connections.rend() && connection->open, "the channel is not open");
            action(*connection);
            return TRUE;
        } catch (const std::exception& problem) {
            violations.push_back(problem.what());
            return Fail(ERROR_INVALID_DATA);
        }
    }

    HANDLE Accept(Connection connection) {
        const std::scoped_lock lock(mutex_);
        return &connections.emplace_back(std::move(connection));
    }

    static void Require(bool condition, const char* violation) {
        if (!condition) throw std::runtime_error(violation);
    }

private:
    std::mutex mutex_;
};

}  // namespace standin
