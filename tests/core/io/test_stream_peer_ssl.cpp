#include "core/io/stream_peer_ssl.h"

#include "core/class_db.h"
#include "core/io/packet_peer_dtls.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// Records the arguments the script defaults fill in.
class RecordingSSL : public StreamPeerSSL {
	OVCLASS(RecordingSSL, StreamPeerSSL);

public:
	// Both start values differ from the expected defaults, so the test can tell that
	// connect_to_stream really overwrote them.
	bool validate = true;
	String host = "unset";

	Error put_data(const uint8_t *, int) override { return OK; }
	Error put_partial_data(const uint8_t *, int, int &r_sent) override {
		r_sent = 0;
		return OK;
	}
	Error get_data(uint8_t *, int) override { return OK; }
	Error get_partial_data(uint8_t *, int, int &r_received) override {
		r_received = 0;
		return OK;
	}
	int get_available_bytes() const override { return 0; }
	void poll() override {}
	Error accept_stream(Ref<StreamPeer>, Ref<CryptoKey>, Ref<X509Certificate>, Ref<X509Certificate>) override { return OK; }
	Error connect_to_stream(Ref<StreamPeer>, bool p_validate, const String &p_host, Ref<X509Certificate>) override {
		validate = p_validate;
		host = p_host;
		return OK;
	}
	Status get_status() const override { return STATUS_DISCONNECTED; }
	void disconnect_from_stream() override {}

	static StreamPeerSSL *make() { return memnew(RecordingSSL); }
};

void register_classes() {
	ClassDB::register_custom_instance_class<StreamPeerSSL>();
	ClassDB::register_custom_instance_class<PacketPeerDTLS>();
	ClassDB::register_custom_instance_class<DTLSServer>();
	ClassDB::register_custom_instance_class<CryptoKey>();
	ClassDB::register_custom_instance_class<X509Certificate>();
	ClassDB::register_custom_instance_class<Crypto>();
	ClassDB::register_virtual_class<RecordingSSL>();
}

} // namespace

TEST(StreamPeerSSL, CreationGoesThroughTheHooks) {
	register_classes();
	ReportCapture capture;
	QuietReports quiet;
	// These five give null without any report, while Crypto below also gives null but reports
	// exactly one error.
	for (const char *name : { "StreamPeerSSL", "PacketPeerDTLS", "DTLSServer", "CryptoKey", "X509Certificate" }) {
		EXPECT_EQ(ClassDB::instance(name), nullptr) << name;
	}
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(ClassDB::instance("Crypto"), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	// GCC defines NULL as __null, and the macro text shows up in the message.
	EXPECT_EQ(capture.last().error, "Method failed. Returning: __null");

	StreamPeerSSL::set_create_hook(&RecordingSSL::make);
	Object *first = ClassDB::instance("StreamPeerSSL");
	Object *second = ClassDB::instance("StreamPeerSSL");
	ASSERT_NE(first, nullptr);
	EXPECT_NE(first, second);
	// The Refs take over the raw objects, so both are released at the end of the test.
	Ref<RecordingSSL> a = Ref<RecordingSSL>(object_cast<RecordingSSL>(first));
	Ref<RecordingSSL> b = Ref<RecordingSSL>(object_cast<RecordingSSL>(second));
	// The hook is static and would otherwise stay installed for later tests. The two existing
	// objects are not affected.
	StreamPeerSSL::set_create_hook(nullptr);

	EXPECT_TRUE(a->is_blocking_handshake_enabled());
	// Passes only the stream, so validation and host name come from the bound defaults: false and
	// an empty string.
	a->call("connect_to_stream", Variant(b));
	EXPECT_FALSE(a->validate);
	EXPECT_EQ(a->host, "");
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("PacketPeerDTLS", "STATUS_ERROR_HOSTNAME_MISMATCH", &valid), 4);
	EXPECT_FALSE(ClassDB::has_method("DTLSServer", "stop"));
}
