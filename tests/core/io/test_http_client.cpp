/*
 * Drives HTTPClient against a small server on loopback and checks both the bytes it sends and how
 * it handles the answer. A test starts a LoopbackServer with a canned response, connects, sends a
 * request, polls until the status leaves STATUS_REQUESTING and then drains the body. The client
 * runs on the test's thread and moves on when polled or read, while the server works on a thread
 * of its own. How the body ends (by length, last chunk or close) decides the status expected
 * afterwards. The last test covers checks that need no server answer.
 */
#include "core/io/http_client.h"

#include "core/class_db.h"
#include "drivers/unix/net_socket_posix.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// A one-connection HTTP server on loopback: reads one request (head and
// Content-Length body), answers with the canned response and closes.
class LoopbackServer {
	int listener = -1;
	std::thread worker;

public:
	int port = 0;
	// Filled by the worker thread without a lock. The worker sends its response after the last
	// append, so a test should read this once the response has arrived.
	std::string request;

	explicit LoopbackServer(const std::string &p_response) {
		listener = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// Port 0 lets the system pick a free port; getsockname then tells which one, for tests to
		// connect to.
		addr.sin_port = 0;
		bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
		port = ntohs(addr.sin_port);
		::listen(listener, 1);
		// Started after listen, so a client can connect as soon as the constructor returns. The
		// response is captured by copy because the thread may outlive the constructor's argument.
		worker = std::thread([this, p_response]() {
			const int fd = accept(listener, nullptr, nullptr);
			if (fd < 0) {
				return;
			}
			char c;
			size_t body_left = 0;
			// Taking one byte at a time stops the loop exactly at the blank line that ends the
			// head, leaving the body bytes in the socket for the second loop.
			while (recv(fd, &c, 1, 0) == 1) {
				request += c;
				if (request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0) {
					const size_t at = request.find("Content-Length: ");
					// 16 is the length of "Content-Length: ", and stoul stops at the carriage
					// return after the digits. Without the header no body is awaited, as with the
					// GET requests here.
					body_left = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
					break;
				}
			}
			while (body_left > 0 && recv(fd, &c, 1, 0) == 1) {
				request += c;
				body_left--;
			}
			// MSG_NOSIGNAL turns a write to a client that has already gone into an error return
			// instead of a SIGPIPE that would end the test program.
			send(fd, p_response.data(), p_response.size(), MSG_NOSIGNAL);
			::close(fd);
		});
	}

	~LoopbackServer() {
		// Unblocks an accept that never got a client.
		shutdown(listener, SHUT_RDWR);
		// A joinable std::thread must be joined before it is destroyed, and the listener stays
		// open until the worker is done with it. A worker waiting in recv ends when the client
		// completes its request or closes, so a test that connects has to get that far.
		worker.join();
		::close(listener);
	}
};

class HTTPClientTest : public testing::Test {
protected:
	Ref<HTTPClient> http;

	void SetUp() override {
		NetSocketPosix::make_default();
		// Registered before the first instance is made, since the classes have to be known to
		// ClassDB first.
		ClassDB::register_class<StreamPeerTCP>();
		ClassDB::register_class<HTTPClient>();
		http.instance();
	}

	// Polls, bounded, while the status is the given one.
	void poll_while(HTTPClient::Status p_status) {
		// Sleeps only when a poll changed nothing. If the limit is reached the status is simply
		// unchanged, so callers must check it themselves.
		for (int i = 0; i < 3000 && http->get_status() == p_status; i++) {
			http->poll();
			if (http->get_status() == p_status) {
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}
	}

	// As these ASSERTs leave just this helper, a failed connection is recorded but the calling
	// test carries on.
	void connect(const LoopbackServer &p_server) {
		ASSERT_EQ(http->connect_to_host("127.0.0.1", p_server.port), OK);
		poll_while(HTTPClient::STATUS_CONNECTING);
		ASSERT_EQ(http->get_status(), HTTPClient::STATUS_CONNECTED);
	}

	// Reads body chunks, bounded, while the status is STATUS_BODY.
	std::string read_body() {
		std::string body;
		for (int i = 0; i < 3000 && http->get_status() == HTTPClient::STATUS_BODY; i++) {
			PoolByteArray chunk = http->read_response_body_chunk();
			for (int j = 0; j < chunk.size(); j++) {
				body += char(chunk[j]);
			}
			// An empty chunk while the status is still STATUS_BODY means no data yet, not the end
			// of the body.
			if (chunk.size() == 0) {
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}
		return body;
	}
};

} // namespace

TEST_F(HTTPClientTest, RequestBytesAndLengthBody) {
	// X-A and x-a differ only in case and "B:3" has no space after the colon. The dictionary must
	// keep them apart, giving four fields with Content-Length.
	LoopbackServer server("HTTP/1.1 201 Created\r\nContent-Length: 5\r\nX-A: 1\r\nx-a: 2\r\nB:3\r\n\r\nhello");
	connect(server);
	Vector<String> headers;
	headers.push_back("Content-Type: text/plain");
	ASSERT_EQ(http->request(HTTPClient::METHOD_POST, "/a", headers, "hi"), OK);
	poll_while(HTTPClient::STATUS_REQUESTING);
	ASSERT_EQ(http->get_status(), HTTPClient::STATUS_BODY);
	EXPECT_EQ(http->get_response_code(), 201);
	EXPECT_EQ(http->get_response_body_length(), 5);
	EXPECT_TRUE(http->has_response());
	EXPECT_EQ(read_body(), "hello");
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_CONNECTED);

	Dictionary fields = http->get_response_headers_as_dictionary();
	EXPECT_EQ(fields.size(), 4);
	EXPECT_EQ(String(fields["x-a"]), "2");
	EXPECT_EQ(String(fields["B"]), "3");
	// True before the body was read, has_response() is false once the body and the headers have
	// been taken.
	EXPECT_FALSE(http->has_response());

	const std::string port = std::to_string(server.port);
	const std::string &r = server.request;
	// rfind with position 0 can match only at the start, so this is a prefix test. The text after
	// "OrvikEngine/" is left open and the next check resumes at its closing bracket.
	EXPECT_EQ(r.rfind("POST /a HTTP/1.1\r\nContent-Type: text/plain\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 2\r\nUser-Agent: OrvikEngine/", 0), 0u) << r;
	EXPECT_NE(r.find(")\r\nAccept: */*\r\n\r\nhi"), std::string::npos) << r;
}

TEST_F(HTTPClientTest, ChunkedBodyWithTrailer) {
	// Chunks of 5 and 3 bytes, then the zero chunk followed by a trailer line. The trailer must be
	// consumed without reaching the body, and the connection stays usable.
	LoopbackServer server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\nX: y\r\n\r\n");
	connect(server);
	ASSERT_EQ(http->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	poll_while(HTTPClient::STATUS_REQUESTING);
	ASSERT_EQ(http->get_status(), HTTPClient::STATUS_BODY);
	EXPECT_TRUE(http->is_response_chunked());
	EXPECT_EQ(read_body(), "helloabc");
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_CONNECTED);
	EXPECT_EQ(server.request.find("Content-Length"), std::string::npos);
}

TEST_F(HTTPClientTest, BodyUntilClose) {
	// Lines end in a bare newline and no length is given. The body therefore lasts until the
	// server closes, which shows as length -1 and a final status of STATUS_DISCONNECTED.
	LoopbackServer server("HTTP/1.0 200 OK\nConnection: close\n\nabcdef");
	connect(server);
	http->set_blocking_mode(false);
	ASSERT_EQ(http->request(HTTPClient::METHOD_GET, "/x", Vector<String>()), OK);
	poll_while(HTTPClient::STATUS_REQUESTING);
	ASSERT_EQ(http->get_status(), HTTPClient::STATUS_BODY);
	EXPECT_EQ(http->get_response_body_length(), -1);
	EXPECT_EQ(read_body(), "abcdef");
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_DISCONNECTED);
}

TEST_F(HTTPClientTest, MalformedChunksAreConnectionErrors) {
	QuietReports quiet;
	// The cases fail at different points: an extension after the length, hex 1000001 (16777217,
	// one byte over 16 MiB), "xy" where the chunk's line end belongs, and a length that is worth
	// just 1 but has too many digits.
	struct Case {
		const char *body;
		const char *report;
	} cases[] = {
		{ "5;ext=1\r\nhello\r\n", "HTTP Chunk len not in hex!!" },
		{ "1000001\r\n", "HTTP Chunk too big!! >16mb" },
		{ "3\r\nabcxy", "HTTP Invalid chunk terminator (not \\r\\n)" },
		{ "000000000000000000000000000000001\r\n", "HTTP Invalid chunk hex len" },
	};
	for (const Case &c : cases) {
		LoopbackServer server(std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + c.body);
		// The previous case left its client in STATUS_CONNECTION_ERROR, so each case begins with a
		// new one.
		http.instance();
		connect(server);
		ASSERT_EQ(http->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
		poll_while(HTTPClient::STATUS_REQUESTING);
		ReportCapture capture;
		read_body();
		EXPECT_EQ(http->get_status(), HTTPClient::STATUS_CONNECTION_ERROR) << c.body;
		EXPECT_TRUE(capture.has_error(c.report)) << c.body;
	}
}

TEST_F(HTTPClientTest, ChecksWithoutANetwork) {
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(http->connect_to_host("abc"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_DISCONNECTED);
	EXPECT_EQ(http->poll(), ERR_UNCONFIGURED);
	EXPECT_EQ(http->request(HTTPClient::METHOD_GET, "/", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(capture.has_error("Condition \"status != STATUS_CONNECTED\" is true. Returned: ERR_INVALID_PARAMETER"));
	// Both refusals return ERR_INVALID_PARAMETER, so only the report shows which check fired. Here
	// the method's range is checked although the client is not connected either.
	EXPECT_EQ(http->request(HTTPClient::Method(9), "/", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(capture.has_error("Index p_method = 9 is out of bounds (METHOD_MAX = 9)."));

	// CONNECT needs both a host and a port, OPTIONS takes a lone asterisk, and GET wants a path
	// with a leading slash or a full URL.
	struct UrlCase {
		HTTPClient::Method method;
		const char *url;
		bool valid;
	} urls[] = {
		{ HTTPClient::METHOD_CONNECT, "srv1:443", true },
		{ HTTPClient::METHOD_CONNECT, ":443", false },
		{ HTTPClient::METHOD_CONNECT, "srv1:", false },
		{ HTTPClient::METHOD_OPTIONS, "*", true },
		{ HTTPClient::METHOD_GET, "index.html", false },
		{ HTTPClient::METHOD_GET, "https://x/", true },
	};
	for (const UrlCase &u : urls) {
		EXPECT_EQ(http->_check_request_url(u.method, u.url), u.valid) << u.url;
	}

	Dictionary fields;
	EXPECT_EQ(http->query_string_from_dict(fields), "");
	fields["a"] = 1;
	fields["b"] = Variant();
	Array values;
	values.push_back(1);
	values.push_back("x y");
	fields["c"] = values;
	// A null value leaves the bare key, an array repeats its key for each element, and the space
	// is percent-encoded.
	EXPECT_EQ(http->query_string_from_dict(fields), "a=1&b&c=1&c=x%20y");

	// Sizes just outside the range, 255 and 16777217, are ignored and the value stays 65536. 256
	// is the smallest one accepted.
	http->set_read_chunk_size(255);
	http->set_read_chunk_size(16777217);
	EXPECT_EQ(http->get_read_chunk_size(), 65536);
	http->set_read_chunk_size(256);
	EXPECT_EQ(http->get_read_chunk_size(), 256);

	// Without a TLS implementation the handshake fails.
	LoopbackServer server("");
	ASSERT_EQ(http->connect_to_host("127.0.0.1", server.port, true), OK);
	// The TCP connection itself succeeds; the failure comes afterwards, so the status leaves
	// STATUS_CONNECTING for the handshake error.
	poll_while(HTTPClient::STATUS_CONNECTING);
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("HTTPClient", "RESPONSE_NETWORK_AUTH_REQUIRED", &valid), 511);
}
