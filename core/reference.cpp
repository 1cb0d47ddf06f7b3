/*
 * Counts the holders of an object and tells the one that drops the last count to delete it. A
 * fresh object starts at count 1 with nobody holding it; its first holder goes through init_ref,
 * later ones through reference, and each success is paired with one unreference. RefPtr does this
 * pairing for untyped code, while WeakRef stores just an instance id and looks the object up on
 * demand.
 */
#include "core/reference.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "core/script_language.h"

// Reference

bool Reference::init_ref() {
	// Takes a count before giving one back, so a fresh object goes 1, 2, 1 and does not touch 0 on
	// the way.
	if (!reference()) {
		return false;
	}
	// The constructor's count goes back once the first holder has its own,
	// so that holder owns the only count.
	if (init_count.get() == 1 && init_count.unref()) {
		unreference();
	}
	return true;
}

bool Reference::reference() {
	const uint32_t count = refcount.refval();
	if (count == 0) {
		return false;
	}
	// The script and the language bindings hear of the step from 1 to 2; a third holder, 2 to 3,
	// goes unreported.
	if (count == 2) {
		ScriptInstance *instance = get_script_instance();
		if (instance) {
			instance->refcount_incremented();
		}
		if (get_instance_binding_count() > 0 && !ScriptServer::are_languages_finished()) {
			for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
				if (!get_instance_binding(i)) {
					continue;
				}
				ScriptLanguage *language = ScriptServer::get_language(i);
				if (language) {
					language->instance_binding_referenced(this);
				}
			}
		}
	}
	return true;
}

bool Reference::unreference() {
	const uint32_t count = refcount.unrefval();
	bool die = count == 0;
	if (count <= 1) {
		ScriptInstance *instance = get_script_instance();
		if (instance) {
			// The call stands left of && so that it runs even when die is already false: at count
			// 1 the script is told though nothing is deleted, and at count 0 a false answer stops
			// the deletion.
			die = instance->refcount_decremented() && die;
		}
		if (get_instance_binding_count() > 0 && !ScriptServer::are_languages_finished()) {
			for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
				if (!get_instance_binding(i)) {
					continue;
				}
				ScriptLanguage *language = ScriptServer::get_language(i);
				if (language) {
					die = language->instance_binding_unreferenced(this) && die;
				}
			}
		}
	}
	return die;
}

void Reference::register_bindings() {
	ClassDB::bind_native_method("init_ref", &Reference::init_ref);
	ClassDB::bind_native_method("reference", &Reference::reference);
	ClassDB::bind_native_method("unreference", &Reference::unreference);
}

Reference::Reference() {
	refcount.init(1);
	init_count.init(1);
}

Reference::~Reference() {}

// RefPtr

RefPtr::RefPtr(Reference *p_reference) {
	if (p_reference && p_reference->init_ref()) {
		reference = p_reference;
	}
}

RefPtr::RefPtr(const RefPtr &p_other) {
	if (p_other.reference && p_other.reference->reference()) {
		reference = p_other.reference;
	}
}

RefPtr &RefPtr::operator=(const RefPtr &p_other) {
	// Without this exit, assigning a sole holder to itself would delete the object and leave the
	// holder empty.
	if (p_other.reference == reference) {
		return *this;
	}
	unref();
	if (p_other.reference && p_other.reference->reference()) {
		reference = p_other.reference;
	}
	return *this;
}

void RefPtr::unref() {
	if (reference && reference->unreference()) {
		delete_object(reference);
	}
	reference = nullptr;
}

// WeakRef

void WeakRef::register_bindings() {
	ClassDB::bind_native_method("get_ref", &WeakRef::get_ref);
}

Variant WeakRef::get_ref() const {
	if (ref == 0) {
		return Variant();
	}
	Object *object = ObjectDB::get_instance(ref);
	if (!object) {
		return Variant();
	}
	Reference *counted = object_cast<Reference>(object);
	if (counted) {
		// Stays empty when the count already reached 0.
		const RefPtr held(counted);
		return Variant(held);
	}
	return Variant(object);
}

void WeakRef::set_obj(Object *p_object) {
	// Id 0 stands for no target, which get_ref answers before any lookup.
	ref = p_object ? p_object->get_instance_id() : 0;
}

void WeakRef::set_ref(const REF &p_ref) {
	ref = p_ref.is_valid() ? p_ref->get_instance_id() : 0;
}
