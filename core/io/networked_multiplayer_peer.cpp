/*
 * Publishes the abstract multiplayer peer to the engine's class database, so that scripts can call
 * it by name and connect to its signals. The registered pointers name pure virtual methods, so a
 * call through them lands in whichever transport subclass the object really is. No state is held
 * here and no signal is emitted.
 */
#include "core/io/networked_multiplayer_peer.h"

#include "core/method_bind_ext.inc"

void NetworkedMultiplayerPeer::register_bindings() {
	ClassDB::bind_native_method("set_transfer_mode", &NetworkedMultiplayerPeer::set_transfer_mode);
	ClassDB::bind_native_method("get_transfer_mode", &NetworkedMultiplayerPeer::get_transfer_mode);
	ClassDB::bind_native_method("set_target_peer", &NetworkedMultiplayerPeer::set_target_peer);
	ClassDB::bind_native_method("get_packet_peer", &NetworkedMultiplayerPeer::get_packet_peer);
	ClassDB::bind_native_method("poll", &NetworkedMultiplayerPeer::poll);
	ClassDB::bind_native_method("get_connection_status", &NetworkedMultiplayerPeer::get_connection_status);
	ClassDB::bind_native_method("get_unique_id", &NetworkedMultiplayerPeer::get_unique_id);
	ClassDB::bind_native_method("set_refuse_new_connections", &NetworkedMultiplayerPeer::set_refuse_new_connections);
	ClassDB::bind_native_method("is_refusing_new_connections", &NetworkedMultiplayerPeer::is_refusing_new_connections);

	// The properties name their accessors by the strings bound above, so renaming a binding means
	// changing its property line too.
	const StringName cls = get_class_static();
	ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, "refuse_new_connections"), "set_refuse_new_connections", "is_refusing_new_connections");
	// The labels follow the order of TransferMode, whose values start at 0, so "Reliable" stands
	// for 2. Adding or reordering a mode has to change both places together.
	ClassDB::add_property(cls, PropertyInfo(Variant::INT, "transfer_mode", PROPERTY_HINT_ENUM, "Unreliable,Unreliable Ordered,Reliable"), "set_transfer_mode", "get_transfer_mode");

	ClassDB::bind_integer_constant(cls, "TransferMode", "TRANSFER_MODE_UNRELIABLE", TRANSFER_MODE_UNRELIABLE);
	ClassDB::bind_integer_constant(cls, "TransferMode", "TRANSFER_MODE_UNRELIABLE_ORDERED", TRANSFER_MODE_UNRELIABLE_ORDERED);
	ClassDB::bind_integer_constant(cls, "TransferMode", "TRANSFER_MODE_RELIABLE", TRANSFER_MODE_RELIABLE);
	ClassDB::bind_integer_constant(cls, "ConnectionStatus", "CONNECTION_DISCONNECTED", CONNECTION_DISCONNECTED);
	ClassDB::bind_integer_constant(cls, "ConnectionStatus", "CONNECTION_CONNECTING", CONNECTION_CONNECTING);
	ClassDB::bind_integer_constant(cls, "ConnectionStatus", "CONNECTION_CONNECTED", CONNECTION_CONNECTED);
	// These two ids come from an unnamed enum, hence the blank enum name.
	ClassDB::bind_integer_constant(cls, StringName(), "TARGET_PEER_BROADCAST", TARGET_PEER_BROADCAST);
	ClassDB::bind_integer_constant(cls, StringName(), "TARGET_PEER_SERVER", TARGET_PEER_SERVER);

	// Argument counts are part of what handlers rely on: the two peer signals pass one integer,
	// the three after them pass nothing.
	ClassDB::add_signal(cls, MethodDescriptor("peer_connected", PropertyInfo(Variant::INT, "id")));
	ClassDB::add_signal(cls, MethodDescriptor("peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ClassDB::add_signal(cls, MethodDescriptor("server_disconnected"));
	ClassDB::add_signal(cls, MethodDescriptor("connection_succeeded"));
	ClassDB::add_signal(cls, MethodDescriptor("connection_failed"));
}
