// Feeds arbitrary bytes to the HTTP client as a server's answer to one GET:
// the response head and the body, by length, chunked or until the end.

#include "core/io/http_client.h"
#include "core/os/os.h"

#include <cstdint>
#include <cstring>

namespace {

// Writes vanish; reads hand out the input in pieces, then the end.
class InputStreamPeer : public StreamPeer {
	OVCLASS(InputStreamPeer, StreamPeer);

public:
	const uint8_t *data = nullptr;
	int size = 0;
	int offset = 0;

	Error put_data(const uint8_t *, int) override { return OK; }
	Error put_partial_data(const uint8_t *, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		int received = 0;
		const Error err = get_partial_data(p_buffer, p_bytes, received);
		return err == OK && received < p_bytes ? ERR_FILE_EOF : err;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		if (offset >= size) {
			r_received = 0;
			return ERR_FILE_EOF;
		}
		// Odd pieces exercise the partial paths.
		r_received = MIN(MIN(p_bytes, size - offset), 7);
		memcpy(p_buffer, data + offset, r_received);
		offset += r_received;
		return OK;
	}
	int get_available_bytes() const override { return size - offset; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static OS *os = [] {
		error_printing_enabled = false;
		return new OS;
	}();
	(void)os;
	if (p_size > (1 << 20)) {
		return 0;
	}
	Ref<InputStreamPeer> input = Ref<InputStreamPeer>(memnew(InputStreamPeer));
	input->data = p_data;
	input->size = int(p_size);

	Ref<HTTPClient> http = Ref<HTTPClient>(memnew(HTTPClient));
	http->set_connection(input);
	if (http->request(HTTPClient::METHOD_GET, "/", Vector<String>()) != OK) {
		return 0;
	}
	// Every step consumes input or ends; the bound only guards the fuzzer.
	for (int i = 0; i < int(p_size) + 8 && http->get_status() == HTTPClient::STATUS_REQUESTING; i++) {
		http->poll();
	}
	http->get_response_headers_as_dictionary();
	for (int i = 0; i < int(p_size) + 8 && http->get_status() == HTTPClient::STATUS_BODY; i++) {
		http->read_response_body_chunk();
	}
	return 0;
}
