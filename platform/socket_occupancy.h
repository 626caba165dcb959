#pragma once
// What a simulated programming head can tell and a real card cannot: whether a socket holds a
// chip. The real card has no such sense; where it is used, nothing answers.

namespace platform {

class SocketOccupancy {
public:
    virtual ~SocketOccupancy() = default;
    // Sockets are indexed from 0; a socket the head does not have holds nothing.
    virtual bool holds_chip(int socket) const = 0;
};

}  // namespace platform
