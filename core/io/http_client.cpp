/*
 * Runs HTTP/1.1 exchanges over a TCP or TLS stream as a state machine driven by the caller.
 * connect_to_host starts the connection, and repeated poll calls carry it through name resolution,
 * connecting and the TLS handshake to STATUS_CONNECTED. A request is then written in one piece,
 * poll collects the response head, and read_response_body_chunk delivers the body until the status
 * leaves STATUS_BODY. Partial input stays in members between calls, so non-blocking reads can
 * resume where they stopped. close resets the exchange and sets STATUS_DISCONNECTED, which is why
 * error paths set their own status after calling it.
 */
#include "core/io/http_client.h"

#include "core/method_bind_ext.inc"
#include "core/os/os.h"
#include "core/version.h"

static const char *const HTTP_FILE = "core/io/http_client.cpp";

// The function name is passed in so that a shared helper can report under the name of the public
// method that called it.
#define HTTP_FAIL_V(m_function, m_cond, m_retval, m_text)                                                        \
	if (unlikely(m_cond)) {                                                                                      \
		report_error(m_function, HTTP_FILE, __LINE__, "Condition \"" m_text "\" is true. Returned: " #m_retval); \
		return m_retval;                                                                                         \
	}

// Indexed by the Method value in _write_request, so the order must match the enum.
const char *HTTPClient::_methods[METHOD_MAX] = {
	"GET",
	"HEAD",
	"POST",
	"PUT",
	"DELETE",
	"OPTIONS",
	"TRACE",
	"CONNECT",
	"PATCH",
};

static String engine_version_text() {
	String version = String::from_int(VERSION_MAJOR) + "." + String::from_int(VERSION_MINOR);
	// A patch of 0 is left out: major 3, minor 2, patch 0 starts the text with "3.2.", and patch 1
	// with "3.2.1.".
	if (VERSION_PATCH) {
		version += "." + String::from_int(VERSION_PATCH);
	}
	return version + String(".") + VERSION_STATUS + "." + VERSION_BUILD;
}

// Only starts the connection; poll must be called until the status is STATUS_CONNECTED or an
// error. Any earlier connection is dropped first, even when the new parameters turn out to be
// invalid.
Error HTTPClient::connect_to_host(const String &p_host, int p_port, bool p_tls, bool p_verify_host) {
	close();
	target_port = p_port;
	conn_host = p_host;
	tls_enabled = p_tls;
	verify_host_name = p_verify_host;

	const String host_lower = conn_host.to_lower();
	if (host_lower.begins_with("http://")) {
		conn_host = conn_host.substr(7, conn_host.length() - 7);
	} else if (host_lower.begins_with("https://")) {
		tls_enabled = true;
		conn_host = conn_host.substr(8, conn_host.length() - 8);
	}
	HTTP_FAIL_V("connect_to_host", conn_host.length() < HOST_MIN_LEN, ERR_INVALID_PARAMETER, "conn_host.length() < HOST_MIN_LEN");

	// A negative port asks for the scheme's default. This has to follow the prefix check, which
	// may have just turned TLS on.
	if (target_port < 0) {
		target_port = tls_enabled ? 443 : 80;
	}
	// With TLS this is provisional: poll replaces it with the TLS stream that wraps tcp_peer.
	connection = tcp_peer;

	// A literal address needs no lookup and goes straight to connecting; a name is queued and
	// picked up by poll.
	if (conn_host.is_valid_ip_address()) {
		const Error err = tcp_peer->connect_to_host(IP_Address(conn_host), uint16_t(target_port));
		if (err) {
			status = STATUS_CANT_CONNECT;
			return err;
		}
		status = STATUS_CONNECTING;
	} else {
		resolving = IP::get_singleton() ? IP::get_singleton()->resolve_hostname_queue_item(conn_host) : IP::RESOLVER_INVALID_ID;
		status = STATUS_RESOLVING;
	}
	return OK;
}

// Adopts a stream that is already connected, skipping resolution and connecting. If the last
// connect_to_host chose TLS, the stream must be a StreamPeerSSL, because close does not reset that
// choice.
void HTTPClient::set_connection(const Ref<StreamPeer> &p_connection) {
	if (unlikely(p_connection.is_null())) {
		report_error("set_connection", HTTP_FILE, __LINE__, "Condition \"p_connection.is_null()\" is true.");
		return;
	}
	if (unlikely(tls_enabled && !object_cast<StreamPeerSSL>(const_cast<StreamPeer *>(p_connection.ptr())))) {
		report_error("set_connection", HTTP_FILE, __LINE__, "Parameter \"Object::cast_to<StreamPeerSSL>(p_connection.ptr())\" is null.");
		return;
	}
	// Setting the current stream again must not reach close(), which would abandon the exchange in
	// progress.
	if (connection == p_connection) {
		return;
	}
	close();
	connection = p_connection;
	status = STATUS_CONNECTED;
}

bool HTTPClient::_check_request_url(Method p_method, const String &p_url) const {
	switch (p_method) {
		case METHOD_CONNECT: {
			// An authority: host and port.
			const int pos = p_url.find(":");
			// Both sides of the colon must be non-empty: "host:443" passes, ":443" and "host:" do
			// not.
			return pos > 0 && pos < p_url.length() - 1;
		}
		case METHOD_OPTIONS:
			if (p_url == "*") {
				return true;
			}
			// Apart from "*", OPTIONS takes the same paths and absolute URLs as the other methods.
			[[fallthrough]];
		default:
			return p_url.begins_with("/") || p_url.begins_with("http://") || p_url.begins_with("https://");
	}
}

// Common end of request and request_raw. All checks come before anything is sent, so a refused
// request leaves the connection usable. Needing STATUS_CONNECTED also means the previous response
// must have been read to its end.
Error HTTPClient::_write_request(Method p_method, const String &p_url, const Vector<String> &p_headers, const uint8_t *p_body, int p_body_size, const char *p_function) {
	if (p_method < 0 || p_method >= METHOD_MAX) {
		report_index_error(p_function, HTTP_FILE, __LINE__, p_method, METHOD_MAX, "p_method", "METHOD_MAX");
		return ERR_INVALID_PARAMETER;
	}
	HTTP_FAIL_V(p_function, !_check_request_url(p_method, p_url), ERR_INVALID_PARAMETER, "!_check_request_url(p_method, p_url)");
	HTTP_FAIL_V(p_function, status != STATUS_CONNECTED, ERR_INVALID_PARAMETER, "status != STATUS_CONNECTED");
	HTTP_FAIL_V(p_function, connection.is_null(), ERR_INVALID_DATA, "connection.is_null()");

	String request = String(_methods[p_method]) + " " + p_url + " HTTP/1.1\r\n";
	// Each default header is added only if the caller did not give one. An empty body gets no
	// Content-Length by default.
	bool add_host = true;
	bool add_clen = p_body_size > 0;
	bool add_uagent = true;
	bool add_accept = true;
	for (int i = 0; i < p_headers.size(); i++) {
		request += p_headers[i] + "\r\n";
		// findn ignores case, and a result of 0 means the line starts with the name. "host: a"
		// counts as a Host header; "X-Host: a" matches at 2 and does not.
		if (add_host && p_headers[i].findn("Host:") == 0) {
			add_host = false;
		}
		if (add_clen && p_headers[i].findn("Content-Length:") == 0) {
			add_clen = false;
		}
		if (add_uagent && p_headers[i].findn("User-Agent:") == 0) {
			add_uagent = false;
		}
		if (add_accept && p_headers[i].findn("Accept:") == 0) {
			add_accept = false;
		}
	}
	if (add_host) {
		// The port is left out when it is the scheme's default. TLS on 443 sends the bare host,
		// TLS on 80 sends host and ":80".
		if ((tls_enabled && target_port == 443) || (!tls_enabled && target_port == 80)) {
			request += "Host: " + conn_host + "\r\n";
		} else {
			request += "Host: " + conn_host + ":" + String::from_int(target_port) + "\r\n";
		}
	}
	if (add_clen) {
		request += "Content-Length: " + String::from_int(p_body_size) + "\r\n";
	}
	if (add_uagent) {
		request += "User-Agent: OrvikEngine/" + engine_version_text() + " (" + OS::get_singleton()->get_name() + ")\r\n";
	}
	if (add_accept) {
		request += "Accept: */*\r\n";
	}
	// The empty line ends the head; whatever follows is body.
	request += "\r\n";

	const NarrowString head = request.encode_utf8();
	Vector<uint8_t> data;
	// Measured after encoding, because the buffer holds UTF-8 bytes and a character may take
	// several.
	const int head_size = head.length();
	if (data.resize(head_size + p_body_size) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	memcpy(data.ptrw(), head.char_ptr(), head_size);
	if (p_body_size > 0) {
		memcpy(data.ptrw() + head_size, p_body, p_body_size);
	}
	const Error err = connection->put_data(data.ptr(), data.size());
	if (err) {
		// A failed write may have sent part of the request, so the stream cannot be used for
		// another one.
		close();
		status = STATUS_CONNECTION_ERROR;
		return err;
	}
	status = STATUS_REQUESTING;
	// Remembered for _read_head, since the reply to HEAD can announce a length without sending a
	// body.
	last_request_was_head = p_method == METHOD_HEAD;
	return OK;
}

Error HTTPClient::request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	// The read access must stay alive until _write_request has copied the bytes.
	PoolVector<uint8_t>::Read r = p_body.read();
	return _write_request(p_method, p_url, p_headers, p_body.size() ? r.ptr() : nullptr, p_body.size(), "request_raw");
}

Error HTTPClient::request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body) {
	// The body's UTF-8 bytes travel after the head; its length is theirs.
	const NarrowString body = p_body.encode_utf8();
	return _write_request(p_method, p_url, p_headers, reinterpret_cast<const uint8_t *>(body.char_ptr()), p_body.empty() ? 0 : body.length(), "request");
}

// Bound to scripts as "request_raw"; it only converts the header array to the type the native
// method takes.
Error HTTPClient::_request_raw(Method p_method, const String &p_url, const PoolStringArray &p_headers, const PoolByteArray &p_body) {
	Vector<String> headers;
	for (int i = 0; i < p_headers.size(); i++) {
		headers.push_back(p_headers[i]);
	}
	return request_raw(p_method, p_url, headers, p_body);
}

// The script form of request, with the same header conversion.
Error HTTPClient::_request(Method p_method, const String &p_url, const PoolStringArray &p_headers, const String &p_body) {
	Vector<String> headers;
	for (int i = 0; i < p_headers.size(); i++) {
		headers.push_back(p_headers[i]);
	}
	return request(p_method, p_url, headers, p_body);
}

// Drops the connection and all progress of the current exchange. Host, port, TLS choice, blocking
// mode and read chunk size are kept.
void HTTPClient::close() {
	if (tcp_peer->get_status() != StreamPeerTCP::STATUS_NONE) {
		tcp_peer->disconnect_from_host();
	}
	connection = Ref<StreamPeer>();
	status = STATUS_DISCONNECTED;
	last_request_was_head = false;
	// A lookup still in progress must be given back to the resolver, since nobody will ask for its
	// result any more.
	if (resolving != IP::RESOLVER_INVALID_ID) {
		if (IP::get_singleton()) {
			IP::get_singleton()->erase_resolve_item(resolving);
		}
		resolving = IP::RESOLVER_INVALID_ID;
	}
	response_header_lines.clear();
	header_bytes.clear();
	// -1 means that no length is known, as opposed to 0, a body known to be empty.
	response_body_length = -1;
	body_bytes_left = 0;
	chunk_bytes_left = 0;
	in_trailer = false;
	chunk_buffer.clear();
	body_until_close = false;
	response_code = 0;
	tls_handshake_started = false;
}

// Advances the connection by one step and returns OK while it is still waiting, so callers repeat
// it and watch the status. In the failed states it repeats an error without trying again.
Error HTTPClient::poll() {
	switch (status) {
		case STATUS_RESOLVING: {
			HTTP_FAIL_V("poll", resolving == IP::RESOLVER_INVALID_ID, ERR_BUG, "resolving == IP::RESOLVER_INVALID_ID");
			IP *ip = IP::get_singleton();
			// With no resolver the status counts as NONE and ends in the failure branch below.
			const IP::ResolverStatus rstatus = ip ? ip->get_resolve_item_status(resolving) : IP::RESOLVER_STATUS_NONE;
			switch (rstatus) {
				case IP::RESOLVER_STATUS_WAITING:
					return OK;
				case IP::RESOLVER_STATUS_DONE: {
					// The address has to be read before the item is erased.
					const IP_Address host = ip->get_resolve_item_address(resolving);
					const Error err = tcp_peer->connect_to_host(host, uint16_t(target_port));
					ip->erase_resolve_item(resolving);
					resolving = IP::RESOLVER_INVALID_ID;
					status = err ? STATUS_CANT_CONNECT : STATUS_CONNECTING;
					return err;
				}
				default: {
					if (ip) {
						ip->erase_resolve_item(resolving);
					}
					// Cleared before close(), which would otherwise erase the same item a second
					// time.
					resolving = IP::RESOLVER_INVALID_ID;
					close();
					status = STATUS_CANT_RESOLVE;
					return ERR_CANT_RESOLVE;
				}
			}
		}
		case STATUS_CANT_RESOLVE:
			return ERR_CANT_RESOLVE;
		// Covers both the TCP connection and, with TLS, the handshake after it; the status stays
		// STATUS_CONNECTING until both are done.
		case STATUS_CONNECTING: {
			switch (tcp_peer->get_status()) {
				case StreamPeerTCP::STATUS_CONNECTING:
					return OK;
				case StreamPeerTCP::STATUS_CONNECTED: {
					if (!tls_enabled) {
						status = STATUS_CONNECTED;
						return OK;
					}
					Ref<StreamPeerSSL> ssl;
					// The first pass creates the TLS stream and stores it in connection; later
					// passes fetch it from there and poll it. tls_handshake_started tells the two
					// apart.
					if (!tls_handshake_started) {
						ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
						// No TLS implementation: the handshake cannot start.
						Error err = ssl.is_valid() ? OK : ERR_UNAVAILABLE;
						if (err == OK) {
							// A blocking handshake would hold up poll. Without it,
							// connect_to_stream can return while the handshake is still going on.
							ssl->set_blocking_handshake_enabled(false);
							err = ssl->connect_to_stream(tcp_peer, verify_host_name, conn_host);
						}
						if (err != OK) {
							close();
							status = STATUS_SSL_HANDSHAKE_ERROR;
							return ERR_CANT_CONNECT;
						}
						connection = ssl;
						tls_handshake_started = true;
					} else {
						ssl = Ref<StreamPeerSSL>(object_cast<StreamPeerSSL>(connection.ptr()));
						if (ssl.is_null()) {
							close();
							status = STATUS_SSL_HANDSHAKE_ERROR;
							return ERR_CANT_CONNECT;
						}
						ssl->poll();
					}
					// Checked after starting as well as after polling, so a handshake that
					// finishes at once needs no further poll.
					if (ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED) {
						tls_handshake_started = false;
						status = STATUS_CONNECTED;
						return OK;
					}
					if (ssl->get_status() != StreamPeerSSL::STATUS_HANDSHAKING) {
						close();
						status = STATUS_SSL_HANDSHAKE_ERROR;
						return ERR_CANT_CONNECT;
					}
					return OK;
				}
				default:
					close();
					status = STATUS_CANT_CONNECT;
					return ERR_CANT_CONNECT;
			}
		}
		case STATUS_CANT_CONNECT:
			return ERR_CANT_CONNECT;
		// Here poll only checks that the link is still up. Body data is left in the stream for
		// read_response_body_chunk.
		case STATUS_CONNECTED:
		case STATUS_BODY: {
			if (tls_enabled) {
				Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(object_cast<StreamPeerSSL>(connection.ptr()));
				if (ssl.is_valid()) {
					ssl->poll();
					if (ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED) {
						return OK;
					}
				}
				status = STATUS_CONNECTION_ERROR;
				return ERR_CONNECTION_ERROR;
			}
			if (tcp_peer->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
				status = STATUS_CONNECTION_ERROR;
				return ERR_CONNECTION_ERROR;
			}
			return OK;
		}
		case STATUS_REQUESTING:
			return _read_head();
		case STATUS_DISCONNECTED:
			return ERR_UNCONFIGURED;
		case STATUS_CONNECTION_ERROR:
		case STATUS_SSL_HANDSHAKE_ERROR:
			return ERR_CONNECTION_ERROR;
	}
	return OK;
}

// Collects the response head and picks the next status from it. It reads single bytes so that it
// stops exactly at the blank line and takes nothing from the body.
Error HTTPClient::_read_head() {
	while (true) {
		uint8_t byte;
		int rec = 0;
		const Error err = read_http_bytes(&byte, 1, rec);
		if (err != OK) {
			close();
			status = STATUS_CONNECTION_ERROR;
			return ERR_CONNECTION_ERROR;
		}
		// Nothing has arrived yet; the bytes so far stay in header_bytes for the next poll.
		if (rec == 0) {
			return OK;
		}
		header_bytes.push_back(byte);
		const int hs = header_bytes.size();
		// Bounds the memory used by a head whose blank line never comes.
		if (hs > MAX_HEAD_SIZE) {
			report_error("poll", HTTP_FILE, __LINE__, "Condition \"header_bytes.size() > MAX_HEAD_SIZE\" is true. Returned: ERR_CONNECTION_ERROR");
			close();
			status = STATUS_CONNECTION_ERROR;
			return ERR_CONNECTION_ERROR;
		}
		// Fetched on each pass, since push_back may have moved the buffer.
		const uint8_t *h = header_bytes.ptr();
		// The blank line may come as "\r\n\r\n" or as bare "\n\n".
		const bool done = (hs >= 2 && h[hs - 2] == '\n' && h[hs - 1] == '\n') ||
						  (hs >= 4 && h[hs - 4] == '\r' && h[hs - 3] == '\n' && h[hs - 2] == '\r' && h[hs - 1] == '\n');
		if (!done) {
			continue;
		}
		String response;
		response.decode_utf8(reinterpret_cast<const char *>(h), hs);
		// Lines that end in "\r\n" keep the "\r" here; strip_edges removes it below.
		const Vector<String> responses = response.split("\n");

		// One connection can carry several responses without a close() in between, so what the
		// last one left behind is cleared before the new head is read.
		response_chunked = false;
		in_trailer = false;
		chunk_bytes_left = 0;
		chunk_buffer.clear();
		response_body_length = -1;
		body_bytes_left = 0;
		body_until_close = false;
		header_bytes.clear();
		response_header_lines.clear();
		// Stays 200 if the first line is not an HTTP status line. A status line without a second
		// field gives 0.
		response_code = RESPONSE_OK;
		bool keep_alive = true;

		for (int i = 0; i < responses.size(); i++) {
			const String header = responses[i].strip_edges();
			// The lowercase copy is only for matching names; the stored header keeps its own
			// spelling.
			const String s = header.to_lower();
			if (s.length() == 0) {
				continue;
			}
			if (s.begins_with("content-length:")) {
				response_body_length = s.substr(s.find(":") + 1, s.length()).strip_edges().to_int();
				body_bytes_left = response_body_length;
			} else if (s.begins_with("transfer-encoding:")) {
				const String encoding = header.substr(header.find(":") + 1, header.length()).strip_edges();
				if (encoding == "chunked") {
					response_chunked = true;
				}
			} else if (s.begins_with("connection: close")) {
				keep_alive = false;
			}
			// "HTTP/1.1 404 Not Found" splits into fields whose second is "404", giving code 404.
			// The status line is not stored among the headers.
			if (i == 0 && responses[i].begins_with("HTTP")) {
				const Vector<String> fields = responses[i].split(" ");
				response_code = fields.size() > 1 ? fields[1].to_int() : 0;
			} else {
				response_header_lines.push_back(header);
			}
		}

		// Must come before the length test: a reply to HEAD may state the size of a body that is
		// not sent, and waiting for it would stall the connection.
		if (last_request_was_head) {
			response_body_length = 0;
			body_bytes_left = 0;
			status = STATUS_BODY;
		} else if (response_body_length != -1 || response_chunked) {
			status = STATUS_BODY;
		} else if (keep_alive) {
			status = STATUS_CONNECTED;
		} else {
			// The server said it will close and gave no length, so the end of the stream marks the
			// end of the body.
			body_until_close = true;
			status = STATUS_BODY;
		}
		return OK;
	}
}

// The digit's value for either letter case, or -1: '7' gives 7, 'a' and 'A' give 10, 'g' gives -1.
static int hex_digit(uint8_t p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return p_char - '0';
	}
	if (p_char >= 'a' && p_char <= 'f') {
		return p_char - 'a' + 10;
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return p_char - 'A' + 10;
	}
	return -1;
}

// Returns the next piece of the body. An empty result may just mean that no data is ready, so
// callers go by the status: STATUS_BODY means more is to come, STATUS_CONNECTED that the body is
// complete. Chunked bodies are returned one whole chunk per call.
PoolByteArray HTTPClient::read_response_body_chunk() {
	HTTP_FAIL_V("read_response_body_chunk", status != STATUS_BODY, PoolByteArray(), "status != STATUS_BODY");

	PoolByteArray ret;
	Error err = OK;

	// The chunked reader has three phases: the size line, the data with its line end, and the
	// trailer after the last chunk. in_trailer and chunk_bytes_left select the phase, and
	// chunk_buffer holds its partial input, so a call can stop anywhere and be resumed.
	if (response_chunked) {
		while (true) {
			if (in_trailer) {
				uint8_t b;
				int rec = 0;
				err = read_http_bytes(&b, 1, rec);
				if (rec == 0) {
					break;
				}
				chunk_buffer.push_back(b);
				const int cs = chunk_buffer.size();
				if (cs >= 2 && chunk_buffer[cs - 2] == '\r' && chunk_buffer[cs - 1] == '\n') {
					chunk_buffer.clear();
					// A line of just "\r\n" ends the body. A trailer header such as "X: 1\r\n" has
					// 6 bytes and is dropped.
					if (cs == 2) {
						in_trailer = false;
						status = STATUS_CONNECTED;
						break;
					}
				}
			} else if (chunk_bytes_left == 0) {
				uint8_t b;
				int rec = 0;
				err = read_http_bytes(&b, 1, rec);
				if (rec == 0) {
					break;
				}
				chunk_buffer.push_back(b);
				const int cs = chunk_buffer.size();
				// A size line is short, so 32 bytes without a line end means the stream is not at
				// a chunk boundary.
				if (cs > 32) {
					report_error("read_response_body_chunk", HTTP_FILE, __LINE__, "HTTP Invalid chunk hex len");
					status = STATUS_CONNECTION_ERROR;
					break;
				}
				// Needs at least one digit before the "\r\n".
				if (cs < 3 || chunk_buffer[cs - 2] != '\r' || chunk_buffer[cs - 1] != '\n') {
					continue;
				}
				int len = 0;
				bool bad = false;
				// Each digit shifts the value by four bits: "1a" gives 1, then 1 * 16 + 10 = 26.
				for (int i = 0; i < cs - 2; i++) {
					const int digit = hex_digit(chunk_buffer[i]);
					if (digit < 0) {
						bad = true;
						break;
					}
					// Stop growing once past the limit, so the value never overflows.
					if (len <= (1 << 24)) {
						len = (len << 4) | digit;
					}
				}
				if (bad) {
					report_error("read_response_body_chunk", HTTP_FILE, __LINE__, "HTTP Chunk len not in hex!!");
					status = STATUS_CONNECTION_ERROR;
					break;
				}
				if (len > (1 << 24)) {
					report_error("read_response_body_chunk", HTTP_FILE, __LINE__, "HTTP Chunk too big!! >16mb");
					status = STATUS_CONNECTION_ERROR;
					break;
				}
				// A chunk of size 0 ends the data. The call returns empty here, and the next one
				// reads the trailer.
				if (len == 0) {
					in_trailer = true;
					chunk_buffer.clear();
					break;
				}
				// The "\r\n" after the data is read along with it, so a 26-byte chunk waits for 28
				// bytes.
				chunk_bytes_left = len + 2;
				chunk_buffer.resize(chunk_bytes_left);
			} else {
				int rec = 0;
				// The unread count also gives the write position: with 28 bytes expected and 18
				// left, data goes in at offset 10.
				err = read_http_bytes(chunk_buffer.ptrw() + chunk_buffer.size() - chunk_bytes_left, chunk_bytes_left, rec);
				if (rec == 0) {
					break;
				}
				chunk_bytes_left -= rec;
				if (chunk_bytes_left == 0) {
					const int cs = chunk_buffer.size();
					// If the line end is not where the size said, the size was wrong and the
					// following bytes cannot be interpreted.
					if (chunk_buffer[cs - 2] != '\r' || chunk_buffer[cs - 1] != '\n') {
						report_error("read_response_body_chunk", HTTP_FILE, __LINE__, "HTTP Invalid chunk terminator (not \\r\\n)");
						status = STATUS_CONNECTION_ERROR;
						break;
					}
					// Only the data is handed out, without the line end. Clearing the buffer
					// afterwards readies it for the next size line.
					ret.resize(cs - 2);
					PoolByteArray::Write w = ret.write();
					memcpy(w.ptr(), chunk_buffer.ptr(), cs - 2);
					chunk_buffer.clear();
				}
				break;
			}
			if (err != OK) {
				break;
			}
		}
	} else {
		// Without a known length a full read_chunk_size is requested; otherwise no more than the
		// body still holds, so that bytes of a following response stay in the stream.
		int to_read = body_until_close ? read_chunk_size : MIN(body_bytes_left, read_chunk_size);
		if (to_read < 0) {
			to_read = 0;
		}
		ret.resize(to_read);
		int offset = 0;
		while (to_read > 0) {
			int rec = 0;
			{
				// The inner block ends the write access before ret can be resized below.
				PoolByteArray::Write w = ret.write();
				err = read_http_bytes(w.ptr() + offset, to_read, rec);
			}
			// Nothing more for now: the array is cut to what arrived. If 600 of 1000 bytes came,
			// it returns 600 and later calls continue from there.
			if (rec <= 0) {
				ret.resize(offset);
				break;
			}
			to_read -= rec;
			offset += rec;
			if (!body_until_close) {
				body_bytes_left -= rec;
			}
			if (err != OK) {
				ret.resize(offset);
				break;
			}
		}
	}

	// Bytes received before the error are still returned. The end of the stream counts as a normal
	// disconnect, which is how a body without a length finishes; other errors give
	// STATUS_CONNECTION_ERROR.
	if (err != OK) {
		close();
		status = err == ERR_FILE_EOF ? STATUS_DISCONNECTED : STATUS_CONNECTION_ERROR;
	} else if (body_bytes_left == 0 && !response_chunked && !body_until_close) {
		status = STATUS_CONNECTED;
	}
	return ret;
}

// All response input passes through here. Non-blocking mode makes one attempt, and OK with nothing
// received means that no data is waiting. Blocking mode returns OK only once all p_bytes have
// arrived.
Error HTTPClient::read_http_bytes(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if (connection.is_null()) {
		r_received = 0;
		return ERR_UNCONFIGURED;
	}
	if (!blocking_mode_enabled) {
		return connection->get_partial_data(p_buffer, p_bytes, r_received);
	}
	r_received = 0;
	while (r_received < p_bytes) {
		int rec = 0;
		const Error err = connection->get_partial_data(p_buffer + r_received, p_bytes - r_received, rec);
		if (err == ERR_FILE_EOF) {
			// Bytes that came together with the end of the stream are counted, so the caller does
			// not lose the tail of the body.
			r_received += rec;
			return err;
		}
		if (err != OK) {
			return err;
		}
		r_received += rec;
	}
	return OK;
}

// Hands the header lines over and forgets them, so a second call for the same response adds
// nothing.
Error HTTPClient::get_response_headers(List<String> *r_response) {
	ERR_FAIL_NULL_V(r_response, ERR_INVALID_PARAMETER);
	for (int i = 0; i < response_header_lines.size(); i++) {
		r_response->push_back(response_header_lines[i]);
	}
	response_header_lines.clear();
	return OK;
}

// The script form of get_response_headers; it also empties the stored lines.
PoolStringArray HTTPClient::_get_response_headers() {
	PoolStringArray ret;
	ret.resize(response_header_lines.size());
	for (int i = 0; i < response_header_lines.size(); i++) {
		ret.set(i, response_header_lines[i]);
	}
	response_header_lines.clear();
	return ret;
}

// Takes the lines through get_response_headers and so uses them up too. When a name repeats with
// the same spelling, the last value wins.
Dictionary HTTPClient::get_response_headers_as_dictionary() {
	List<String> lines;
	get_response_headers(&lines);
	Dictionary ret;
	for (const List<String>::Element *e = lines.front(); e; e = e->next()) {
		const String &s = e->get();
		// Only the first colon separates, so "Date: 10:20" gives the value "10:20". Lines without
		// a colon are skipped.
		const int sp = s.find(":");
		if (sp == -1) {
			continue;
		}
		ret[s.substr(0, sp).strip_edges()] = s.substr(sp + 1, s.length()).strip_edges();
	}
	return ret;
}

void HTTPClient::set_read_chunk_size(int p_size) {
	// An out-of-range size is reported and the old one kept. The property hint in
	// register_bindings states the same limits, so change both together.
	if (unlikely(p_size < 256 || p_size > (1 << 24))) {
		report_error("set_read_chunk_size", HTTP_FILE, __LINE__, "Condition \"p_size < 256 || p_size > (1 << 24)\" is true.");
		return;
	}
	read_chunk_size = p_size;
}

// Builds the query from the dictionary in key order: a = 1, b = [2, 3], c = null gives
// "a=1&b=2&b=3&c". An empty array adds nothing. Keys and values are both escaped.
String HTTPClient::query_string_from_dict(const Dictionary &p_dict) {
	String query;
	Array keys = p_dict.keys();
	for (int i = 0; i < keys.size(); ++i) {
		const String encoded_key = String(keys[i]).http_escape();
		const Variant value = p_dict.get(keys[i], Variant());
		switch (value.get_type()) {
			case Variant::NIL:
				query += "&" + encoded_key;
				break;
			case Variant::ARRAY: {
				Array values = value;
				for (int j = 0; j < values.size(); ++j) {
					query += "&" + encoded_key + "=" + String(values[j]).http_escape();
				}
			} break;
			default:
				query += "&" + encoded_key + "=" + String(value).http_escape();
		}
	}
	// Every part was added with a leading "&", so the first one is cut off; an empty query has
	// none to cut.
	return query.empty() ? query : query.substr(1, query.length() - 1);
}

void HTTPClient::register_bindings() {
	// The trailing values are the script defaults: port -1 for the scheme's own, no TLS, host name
	// verified.
	ClassDB::bind_native_method("connect_to_host", &HTTPClient::connect_to_host, -1, false, true);
	ClassDB::bind_native_method("set_connection", &HTTPClient::set_connection);
	ClassDB::bind_native_method("get_connection", &HTTPClient::get_connection);
	// Scripts get the underscored wrappers under the public names, because the native methods take
	// types such as Vector<String>.
	ClassDB::bind_native_method("request_raw", &HTTPClient::_request_raw);
	ClassDB::bind_native_method("request", &HTTPClient::_request, String());
	ClassDB::bind_native_method("close", &HTTPClient::close);

	ClassDB::bind_native_method("has_response", &HTTPClient::has_response);
	ClassDB::bind_native_method("is_response_chunked", &HTTPClient::is_response_chunked);
	ClassDB::bind_native_method("get_response_code", &HTTPClient::get_response_code);
	ClassDB::bind_native_method("get_response_headers", &HTTPClient::_get_response_headers);
	ClassDB::bind_native_method("get_response_headers_as_dictionary", &HTTPClient::get_response_headers_as_dictionary);
	ClassDB::bind_native_method("get_response_body_length", &HTTPClient::get_response_body_length);
	ClassDB::bind_native_method("read_response_body_chunk", &HTTPClient::read_response_body_chunk);
	ClassDB::bind_native_method("set_read_chunk_size", &HTTPClient::set_read_chunk_size);
	ClassDB::bind_native_method("get_read_chunk_size", &HTTPClient::get_read_chunk_size);
	ClassDB::bind_native_method("set_blocking_mode", &HTTPClient::set_blocking_mode);
	ClassDB::bind_native_method("is_blocking_mode_enabled", &HTTPClient::is_blocking_mode_enabled);
	ClassDB::bind_native_method("get_status", &HTTPClient::get_status);
	ClassDB::bind_native_method("poll", &HTTPClient::poll);
	ClassDB::bind_native_method("query_string_from_dict", &HTTPClient::query_string_from_dict);

	const StringName cls = get_class_static();
	ClassDB::add_property(cls, PropertyInfo(Variant::BOOL, "blocking_mode_enabled"), "set_blocking_mode", "is_blocking_mode_enabled");
	ClassDB::add_property(cls, PropertyInfo(Variant::OBJECT, "connection", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_connection", "get_connection");
	ClassDB::add_property(cls, PropertyInfo(Variant::INT, "read_chunk_size", PROPERTY_HINT_RANGE, "256,16777216"), "set_read_chunk_size", "get_read_chunk_size");

	// Methods and statuses take their enum values and follow any change there, while the response
	// codes are plain numbers.
	static const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "METHOD_GET", METHOD_GET },
		{ "METHOD_HEAD", METHOD_HEAD },
		{ "METHOD_POST", METHOD_POST },
		{ "METHOD_PUT", METHOD_PUT },
		{ "METHOD_DELETE", METHOD_DELETE },
		{ "METHOD_OPTIONS", METHOD_OPTIONS },
		{ "METHOD_TRACE", METHOD_TRACE },
		{ "METHOD_CONNECT", METHOD_CONNECT },
		{ "METHOD_PATCH", METHOD_PATCH },
		{ "METHOD_MAX", METHOD_MAX },
		{ "STATUS_DISCONNECTED", STATUS_DISCONNECTED },
		{ "STATUS_RESOLVING", STATUS_RESOLVING },
		{ "STATUS_CANT_RESOLVE", STATUS_CANT_RESOLVE },
		{ "STATUS_CONNECTING", STATUS_CONNECTING },
		{ "STATUS_CANT_CONNECT", STATUS_CANT_CONNECT },
		{ "STATUS_CONNECTED", STATUS_CONNECTED },
		{ "STATUS_REQUESTING", STATUS_REQUESTING },
		{ "STATUS_BODY", STATUS_BODY },
		{ "STATUS_CONNECTION_ERROR", STATUS_CONNECTION_ERROR },
		{ "STATUS_SSL_HANDSHAKE_ERROR", STATUS_SSL_HANDSHAKE_ERROR },
		{ "RESPONSE_CONTINUE", 100 },
		{ "RESPONSE_SWITCHING_PROTOCOLS", 101 },
		{ "RESPONSE_PROCESSING", 102 },
		{ "RESPONSE_OK", 200 },
		{ "RESPONSE_CREATED", 201 },
		{ "RESPONSE_ACCEPTED", 202 },
		{ "RESPONSE_NON_AUTHORITATIVE_INFORMATION", 203 },
		{ "RESPONSE_NO_CONTENT", 204 },
		{ "RESPONSE_RESET_CONTENT", 205 },
		{ "RESPONSE_PARTIAL_CONTENT", 206 },
		{ "RESPONSE_MULTI_STATUS", 207 },
		{ "RESPONSE_ALREADY_REPORTED", 208 },
		{ "RESPONSE_IM_USED", 226 },
		{ "RESPONSE_MULTIPLE_CHOICES", 300 },
		{ "RESPONSE_MOVED_PERMANENTLY", 301 },
		{ "RESPONSE_FOUND", 302 },
		{ "RESPONSE_SEE_OTHER", 303 },
		{ "RESPONSE_NOT_MODIFIED", 304 },
		{ "RESPONSE_USE_PROXY", 305 },
		{ "RESPONSE_SWITCH_PROXY", 306 },
		{ "RESPONSE_TEMPORARY_REDIRECT", 307 },
		{ "RESPONSE_PERMANENT_REDIRECT", 308 },
		{ "RESPONSE_BAD_REQUEST", 400 },
		{ "RESPONSE_UNAUTHORIZED", 401 },
		{ "RESPONSE_PAYMENT_REQUIRED", 402 },
		{ "RESPONSE_FORBIDDEN", 403 },
		{ "RESPONSE_NOT_FOUND", 404 },
		{ "RESPONSE_METHOD_NOT_ALLOWED", 405 },
		{ "RESPONSE_NOT_ACCEPTABLE", 406 },
		{ "RESPONSE_PROXY_AUTHENTICATION_REQUIRED", 407 },
		{ "RESPONSE_REQUEST_TIMEOUT", 408 },
		{ "RESPONSE_CONFLICT", 409 },
		{ "RESPONSE_GONE", 410 },
		{ "RESPONSE_LENGTH_REQUIRED", 411 },
		{ "RESPONSE_PRECONDITION_FAILED", 412 },
		{ "RESPONSE_REQUEST_ENTITY_TOO_LARGE", 413 },
		{ "RESPONSE_REQUEST_URI_TOO_LONG", 414 },
		{ "RESPONSE_UNSUPPORTED_MEDIA_TYPE", 415 },
		{ "RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE", 416 },
		{ "RESPONSE_EXPECTATION_FAILED", 417 },
		{ "RESPONSE_IM_A_TEAPOT", 418 },
		{ "RESPONSE_MISDIRECTED_REQUEST", 421 },
		{ "RESPONSE_UNPROCESSABLE_ENTITY", 422 },
		{ "RESPONSE_LOCKED", 423 },
		{ "RESPONSE_FAILED_DEPENDENCY", 424 },
		{ "RESPONSE_UPGRADE_REQUIRED", 426 },
		{ "RESPONSE_PRECONDITION_REQUIRED", 428 },
		{ "RESPONSE_TOO_MANY_REQUESTS", 429 },
		{ "RESPONSE_REQUEST_HEADER_FIELDS_TOO_LARGE", 431 },
		{ "RESPONSE_UNAVAILABLE_FOR_LEGAL_REASONS", 451 },
		{ "RESPONSE_INTERNAL_SERVER_ERROR", 500 },
		{ "RESPONSE_NOT_IMPLEMENTED", 501 },
		{ "RESPONSE_BAD_GATEWAY", 502 },
		{ "RESPONSE_SERVICE_UNAVAILABLE", 503 },
		{ "RESPONSE_GATEWAY_TIMEOUT", 504 },
		{ "RESPONSE_HTTP_VERSION_NOT_SUPPORTED", 505 },
		{ "RESPONSE_VARIANT_ALSO_NEGOTIATES", 506 },
		{ "RESPONSE_INSUFFICIENT_STORAGE", 507 },
		{ "RESPONSE_LOOP_DETECTED", 508 },
		{ "RESPONSE_NOT_EXTENDED", 510 },
		{ "RESPONSE_NETWORK_AUTH_REQUIRED", 511 },
	};
	for (const auto &c : constants) {
		ClassDB::bind_integer_constant(cls, StringName(), c.name, c.value);
	}
}

HTTPClient::HTTPClient() {
	// The peer must exist before any other call, since close() uses it without a check. It is
	// reused for every connection this client makes.
	tcp_peer.instance();
}

HTTPClient::~HTTPClient() {
}
