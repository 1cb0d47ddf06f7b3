#pragma once

// Start-up and shut-down of the core: its process-wide tables and the class
// records of every core class.
//
//     register_core_types();      // tables, then register_core_classes()
//     register_core_singletons(); // published to scripts once the engine exists
//     ...
//     unregister_core_types();    // last: reports leaks, frees the tables

// The pooled-vector memory pool, the name table, the built-in method table
// and the core string names, then the core classes.
void register_core_types();
// The class records of the core classes, with their creation functions.
void register_core_classes();
// Publishes the core singletons to scripts through the engine's singleton
// list.
void register_core_singletons();
// Releases what register_core_classes made and empties the class database.
void unregister_core_classes();
// The core teardown at exit: the classes, then the leak reports, and last
// the core string names, the name table and the memory pool.
void unregister_core_types();
