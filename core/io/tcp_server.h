#pragma once

// Listens on a TCP port and hands out each incoming connection as a
// StreamPeerTCP. No thread and no queue: the system's backlog holds the
// waiting connections.
//
//     Ref<TCP_Server> server;
//     server.instance();
//     server->listen(8080);
//     if (server->is_connection_available()) {
//         Ref<StreamPeerTCP> peer = server->take_connection();
//     }

#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer_tcp.h"

class TCP_Server : public Reference {
	OVCLASS(TCP_Server, Reference);

protected:
	enum {
		MAX_PENDING_CONNECTIONS = 8,
	};

	Ref<NetSocket> _sock;
	static void register_bindings();

public:
	Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*"));
	bool is_listening() const;
	bool is_connection_available() const;
	Ref<StreamPeerTCP> take_connection();
	void stop();

	TCP_Server();
	~TCP_Server();
};
