/*
 * Holds the creation hook behind the TLS stream interface and exposes that interface to scripts.
 * The handshake and transfer work belongs to whichever subclass the hook creates.
 */
#include "core/io/stream_peer_ssl.h"

#include "core/method_bind_ext.inc"

// Starts as null, so create() gives null until set_create_hook has been called; callers must test
// the result.
StreamPeerSSL *(*StreamPeerSSL::_create)() = nullptr;

StreamPeerSSL *StreamPeerSSL::create() {
	return _create ? _create() : nullptr;
}

void StreamPeerSSL::register_bindings() {
	ClassDB::bind_native_method("poll", &StreamPeerSSL::poll);
	// Default values fill the trailing parameters, so only the last one is optional here, while
	// connect_to_stream needs just the base stream. They repeat the defaults in the header.
	ClassDB::bind_native_method("accept_stream", &StreamPeerSSL::accept_stream, Ref<X509Certificate>());
	ClassDB::bind_native_method("connect_to_stream", &StreamPeerSSL::connect_to_stream, false, String(), Ref<X509Certificate>());
	ClassDB::bind_native_method("get_status", &StreamPeerSSL::get_status);
	ClassDB::bind_native_method("disconnect_from_stream", &StreamPeerSSL::disconnect_from_stream);
	ClassDB::bind_native_method("set_blocking_handshake_enabled", &StreamPeerSSL::set_blocking_handshake_enabled);
	ClassDB::bind_native_method("is_blocking_handshake_enabled", &StreamPeerSSL::is_blocking_handshake_enabled);
	ClassDB::add_property("StreamPeerSSL", PropertyInfo(Variant::BOOL, "blocking_handshake"), "set_blocking_handshake_enabled", "is_blocking_handshake_enabled");

	const StringName cls = get_class_static();
	// Grouped under the enum name "Status", matching the values get_status returns.
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_DISCONNECTED", STATUS_DISCONNECTED);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_HANDSHAKING", STATUS_HANDSHAKING);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_CONNECTED", STATUS_CONNECTED);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_ERROR", STATUS_ERROR);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_ERROR_HOSTNAME_MISMATCH", STATUS_ERROR_HOSTNAME_MISMATCH);
}
