// Queuing and flushing deferred calls and notifications.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

namespace {

// 1000 calls with two arguments each, pushed and then flushed.
void BM_PushAndFlushCalls(benchmark::State &state) {
	MessageQueue queue;
	Object *target = memnew(Object);
	// A plain Object has no method of this name, so the flush measures queue handling and a failed
	// lookup, with no method body run.
	const StringName method("missing_method");
	const Variant a = 1, b = 2.5;
	for (auto _ : state) {
		for (int i = 0; i < 1000; i++) {
			queue.push_call(target, method, a, b);
		}
		// Emptying the queue each round keeps it from holding more than 1000 messages.
		queue.flush();
	}
	state.SetItemsProcessed(state.iterations() * 1000);
	// The target must outlive the last flush, since queued calls refer to it.
	memdelete(target);
}
BENCHMARK(BM_PushAndFlushCalls);

// 1000 notifications pushed and flushed.
void BM_PushAndFlushNotifications(benchmark::State &state) {
	MessageQueue queue;
	Object *target = memnew(Object);
	const ObjectID id = target->get_instance_id();
	for (auto _ : state) {
		for (int i = 0; i < 1000; i++) {
			// Addressed by instance id rather than by pointer. The 1000 here is the notification
			// number, not the loop count.
			queue.push_notification(id, 1000);
		}
		queue.flush();
	}
	state.SetItemsProcessed(state.iterations() * 1000);
	memdelete(target);
}
BENCHMARK(BM_PushAndFlushNotifications);

} // namespace

int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// Class data goes first, while the names still exist.
	ClassDB::cleanup();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
