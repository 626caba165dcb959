#pragma once
// The two models built from one source: four sockets in gang, or one socket.

#include <string_view>

namespace control {

enum class Model { Four, One };

inline int socket_count(Model m) { return m == Model::Four ? 4 : 1; }
inline std::string_view settings_file_name(Model m) {
    return m == Model::Four ? "eprom4.dat" : "eprom1.dat";
}
inline std::string_view program_name(Model m) { return m == Model::Four ? "eprom4" : "eprom1"; }

}  // namespace control
