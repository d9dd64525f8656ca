// The binary interface checked against an independent C declaration of it (Debian's dpf-source "travesty"
// headers): identical IIDs, struct layouts and constants, and the module driven the way a host written against
// those C declarations drives it: every method called by its slot in a C function table, and the host's own
// objects (context, run loop, component handler, parameter changes, stream) built as C function tables too.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "TarveloVST3Entry.h"
#include "VST3.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/view.h"

namespace
{
using namespace Steinberg;

// Checks the module's binary interface against an independent set of C declarations: byte-equal
// interface IDs, equal struct sizes and field offsets, and equal constants. It then runs a whole
// session in which a host built only from those declarations loads the factory, creates the
// component, queries its other interfaces, processes one block and saves state. Each C host object
// holds a pointer to a const table of function pointers as its first member, so its own address
// serves as the interface pointer the module receives. Same compares the 16 bytes of an ID with
// memcmp.
bool Same(const FUID& ours, const v3_tuid theirs) { return std::memcmp(ours.data, theirs, 16) == 0; }

TEST(VST3AbiReference, InterfaceIDsMatch)
{
  EXPECT_TRUE(Same(FUnknown::iid, v3_funknown_iid));
  EXPECT_TRUE(Same(IPluginBase::iid, v3_plugin_base_iid));
  EXPECT_TRUE(Same(IBStream::iid, v3_bstream_iid));
  EXPECT_TRUE(Same(IPluginFactory::iid, v3_plugin_factory_iid));
  EXPECT_TRUE(Same(IPluginFactory2::iid, v3_plugin_factory_2_iid));
  EXPECT_TRUE(Same(IPluginFactory3::iid, v3_plugin_factory_3_iid));
  EXPECT_TRUE(Same(Vst::IComponent::iid, v3_component_iid));
  EXPECT_TRUE(Same(Vst::IAudioProcessor::iid, v3_audio_processor_iid));
  EXPECT_TRUE(Same(Vst::IEditController::iid, v3_edit_controller_iid));
  EXPECT_TRUE(Same(Vst::IComponentHandler::iid, v3_component_handler_iid));
  EXPECT_TRUE(Same(Vst::IHostApplication::iid, v3_host_application_iid));
  EXPECT_TRUE(Same(Vst::IParamValueQueue::iid, v3_param_value_queue_iid));
  EXPECT_TRUE(Same(Vst::IParameterChanges::iid, v3_param_changes_iid));
  EXPECT_TRUE(Same(Vst::IProcessContextRequirements::iid, v3_process_context_requirements_iid));
  EXPECT_TRUE(Same(Linux::IEventHandler::iid, v3_event_handler_iid));
  EXPECT_TRUE(Same(Linux::ITimerHandler::iid, v3_timer_handler_iid));
  EXPECT_TRUE(Same(Linux::IRunLoop::iid, v3_run_loop_iid));
}

// Compares one field's offset in both declarations and labels a failure with the stringified
// names; together with the sizeof checks this catches reordered fields or different padding.
#define EXPECT_SAME_FIELD(Ours, ourField, Theirs, theirField) \
  EXPECT_EQ(offsetof(Ours, ourField), offsetof(Theirs, theirField)) << #Ours "::" #ourField

TEST(VST3AbiReference, StructLayoutsMatch)
{
  EXPECT_EQ(sizeof(PFactoryInfo), sizeof(v3_factory_info));
  EXPECT_SAME_FIELD(PFactoryInfo, url, v3_factory_info, url);
  EXPECT_SAME_FIELD(PFactoryInfo, email, v3_factory_info, email);
  EXPECT_SAME_FIELD(PFactoryInfo, flags, v3_factory_info, flags);

  EXPECT_EQ(sizeof(PClassInfo), sizeof(v3_class_info));
  EXPECT_SAME_FIELD(PClassInfo, name, v3_class_info, name);

  EXPECT_EQ(sizeof(PClassInfo2), sizeof(v3_class_info_2));
  EXPECT_SAME_FIELD(PClassInfo2, classFlags, v3_class_info_2, class_flags);
  EXPECT_SAME_FIELD(PClassInfo2, subCategories, v3_class_info_2, sub_categories);
  EXPECT_SAME_FIELD(PClassInfo2, vendor, v3_class_info_2, vendor);
  EXPECT_SAME_FIELD(PClassInfo2, version, v3_class_info_2, version);
  EXPECT_SAME_FIELD(PClassInfo2, sdkVersion, v3_class_info_2, sdk_version);

  EXPECT_EQ(sizeof(PClassInfoW), sizeof(v3_class_info_3));
  EXPECT_SAME_FIELD(PClassInfoW, name, v3_class_info_3, name);
  EXPECT_SAME_FIELD(PClassInfoW, classFlags, v3_class_info_3, class_flags);
  EXPECT_SAME_FIELD(PClassInfoW, subCategories, v3_class_info_3, sub_categories);
  EXPECT_SAME_FIELD(PClassInfoW, vendor, v3_class_info_3, vendor);
  EXPECT_SAME_FIELD(PClassInfoW, sdkVersion, v3_class_info_3, sdk_version);

  EXPECT_EQ(sizeof(Vst::BusInfo), sizeof(v3_bus_info));
  EXPECT_SAME_FIELD(Vst::BusInfo, name, v3_bus_info, bus_name);
  EXPECT_SAME_FIELD(Vst::BusInfo, busType, v3_bus_info, bus_type);
  EXPECT_SAME_FIELD(Vst::BusInfo, flags, v3_bus_info, flags);
  EXPECT_EQ(sizeof(Vst::RoutingInfo), sizeof(v3_routing_info));

  EXPECT_EQ(sizeof(Vst::ProcessSetup), sizeof(v3_process_setup));
  EXPECT_SAME_FIELD(Vst::ProcessSetup, sampleRate, v3_process_setup, sample_rate);
  EXPECT_EQ(sizeof(Vst::AudioBusBuffers), sizeof(v3_audio_bus_buffers));
  // Field names differ between the two declarations; only the offsets have to agree.
  EXPECT_SAME_FIELD(Vst::AudioBusBuffers, silenceFlags, v3_audio_bus_buffers, channel_silence_bitset);
  EXPECT_SAME_FIELD(Vst::AudioBusBuffers, channelBuffers64, v3_audio_bus_buffers, channel_buffers_64);

  EXPECT_EQ(sizeof(Vst::ProcessData), sizeof(v3_process_data));
  EXPECT_SAME_FIELD(Vst::ProcessData, numSamples, v3_process_data, nframes);
  EXPECT_SAME_FIELD(Vst::ProcessData, inputs, v3_process_data, inputs);
  EXPECT_SAME_FIELD(Vst::ProcessData, outputs, v3_process_data, outputs);
  EXPECT_SAME_FIELD(Vst::ProcessData, inputParameterChanges, v3_process_data, input_params);
  EXPECT_SAME_FIELD(Vst::ProcessData, outputParameterChanges, v3_process_data, output_params);
  EXPECT_SAME_FIELD(Vst::ProcessData, inputEvents, v3_process_data, input_events);
  EXPECT_SAME_FIELD(Vst::ProcessData, processContext, v3_process_data, ctx);

  EXPECT_EQ(sizeof(Vst::ProcessContext), sizeof(v3_process_context));
  EXPECT_SAME_FIELD(Vst::ProcessContext, sampleRate, v3_process_context, sample_rate);
  EXPECT_SAME_FIELD(Vst::ProcessContext, tempo, v3_process_context, bpm);
  EXPECT_SAME_FIELD(Vst::ProcessContext, chord, v3_process_context, chord);
  EXPECT_SAME_FIELD(Vst::ProcessContext, frameRate, v3_process_context, frame_rate);
  EXPECT_SAME_FIELD(Vst::ProcessContext, samplesToNextClock, v3_process_context, samples_to_next_clock);

  EXPECT_EQ(sizeof(Vst::ParameterInfo), sizeof(v3_param_info));
  EXPECT_SAME_FIELD(Vst::ParameterInfo, shortTitle, v3_param_info, short_title);
  EXPECT_SAME_FIELD(Vst::ParameterInfo, units, v3_param_info, units);
  EXPECT_SAME_FIELD(Vst::ParameterInfo, stepCount, v3_param_info, step_count);
  EXPECT_SAME_FIELD(Vst::ParameterInfo, defaultNormalizedValue, v3_param_info, default_normalised_value);
  EXPECT_SAME_FIELD(Vst::ParameterInfo, flags, v3_param_info, flags);
}

TEST(VST3AbiReference, ConstantsMatch)
{
  EXPECT_EQ(kResultOk, V3_OK);
  EXPECT_EQ(kResultFalse, V3_FALSE);
  // The C error constants are cast to int32 so both sides of each comparison have the module's
  // result type.
  EXPECT_EQ(kNoInterface, static_cast<int32>(V3_NO_INTERFACE));
  EXPECT_EQ(kInvalidArgument, static_cast<int32>(V3_INVALID_ARG));
  EXPECT_EQ(kNotImplemented, static_cast<int32>(V3_NOT_IMPLEMENTED));
  EXPECT_EQ(Vst::kLatencyChanged, V3_RESTART_LATENCY_CHANGED);
  EXPECT_EQ(Vst::ParameterInfo::kCanAutomate, V3_PARAM_CAN_AUTOMATE);
  EXPECT_EQ(Vst::ParameterInfo::kIsBypass, V3_PARAM_IS_BYPASS);
  EXPECT_EQ(Vst::BusInfo::kDefaultActive, V3_DEFAULT_ACTIVE);
  EXPECT_EQ(Vst::kSimpleModeSupported, V3_SIMPLE_MODE);
  EXPECT_EQ(Vst::kSpeakerL, static_cast<Vst::Speaker>(V3_SPEAKER_L));
  EXPECT_EQ(Vst::kSpeakerR, static_cast<Vst::Speaker>(V3_SPEAKER_R));
  EXPECT_EQ(Vst::kSpeakerM, static_cast<Vst::Speaker>(V3_SPEAKER_M));
  EXPECT_EQ(Vst::kSample64, V3_SAMPLE_64);
  EXPECT_EQ(Vst::kAux, V3_AUX);
  EXPECT_EQ(static_cast<int>(IBStream::kIBSeekSet), V3_SEEK_SET);
}

// Reads the first word of an interface object, which is the pointer to its function table; this
// works for the module's objects and for the host objects below alike.
template <typename Table>
const Table* TableOf(void* object)
{
  return *static_cast<const Table* const*>(object);
}

// Slots of a single-inheritance chain follow one another in one table, so the base tables are laid
// end to end here in declaration order to reach the later factory versions' slots.
struct FactoryTable
{
  v3_funknown unknown;
  v3_plugin_factory v1;
  v3_plugin_factory_2 v2;
  v3_plugin_factory_3 v3;
};
struct ComponentTable
{
  v3_funknown unknown;
  v3_plugin_base base;
  v3_component comp;
};
struct ProcessorTable
{
  v3_funknown unknown;
  v3_audio_processor proc;
};
struct ControllerTable
{
  v3_funknown unknown;
  v3_plugin_base base;
  v3_edit_controller ctrl;
};
struct RequirementsTable
{
  v3_funknown unknown;
  v3_process_context_requirements req;
};
struct TimerTable
{
  v3_funknown unknown;
  v3_timer_handler timer;
};

// Every host object below except CHost refuses all queries and writes null, because the module
// only calls the interface it was handed.
v3_result V3_API NoInterface(void*, const v3_tuid, void** obj)
{
  *obj = nullptr;
  return V3_NO_INTERFACE;
}
// Reference counting is a no-op returning 1, since every host object lives on the test's stack for
// the whole session.
uint32_t V3_API Counted(void*) { return 1; }

// Host context with a run loop.
struct CRunLoop
{
  struct Table
  {
    v3_funknown unknown;
    v3_run_loop loop;
  };
  // Must stay the first member, so a CRunLoop pointer can be handed out as a pointer to its table
  // pointer.
  const Table* table;
  // Every registered timer handler in registration order; the test fires them by hand instead of
  // on a clock.
  std::vector<v3_timer_handler**> timers;
};

struct CHost
{
  struct Table
  {
    v3_funknown unknown;
    v3_host_application app;
  };
  const Table* table;
  // Returned when the module queries the host context for the run-loop ID.
  CRunLoop* runLoop;
};

// Answers both the base and the host-application IDs with the host itself and the run-loop ID with
// the separate run-loop object, without counting references. Any other ID gets null and
// V3_NO_INTERFACE.
v3_result V3_API HostQuery(void* self, const v3_tuid iid, void** obj)
{
  auto* host = static_cast<CHost*>(self);
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid))
  {
    *obj = host;
    return V3_OK;
  }
  if (v3_tuid_match(iid, v3_run_loop_iid))
  {
    *obj = host->runLoop;
    return V3_OK;
  }
  *obj = nullptr;
  return V3_NO_INTERFACE;
}
v3_result V3_API HostName(void*, v3_str_128 name)
{
  const char* text = "C Host";
  // The parameter decays to a pointer, but sizeof of the typedef still covers the whole 128-unit
  // array, so every unit is zeroed before the ASCII characters are widened into it.
  std::memset(name, 0, sizeof(v3_str_128));
  for (int i = 0; text[i]; ++i)
    name[i] = text[i];
  return V3_OK;
}
// Refuses every creation request with a null object.
v3_result V3_API HostCreate(void*, v3_tuid, v3_tuid, void** obj)
{
  *obj = nullptr;
  return V3_NOT_IMPLEMENTED;
}
// Slot order is query, ref, unref, then the host-application slots: name, then create.
const CHost::Table kHostTable = {{HostQuery, Counted, Counted}, {HostName, HostCreate}};

// File-descriptor handlers are accepted and then ignored.
v3_result V3_API LoopRegisterFd(void*, v3_event_handler**, int) { return V3_OK; }
v3_result V3_API LoopUnregisterFd(void*, v3_event_handler**) { return V3_OK; }
// Records the handler and ignores the interval; the test later pulls it out of timers and calls
// on_timer directly.
v3_result V3_API LoopRegisterTimer(void* self, v3_timer_handler** handler, uint64_t)
{
  static_cast<CRunLoop*>(self)->timers.push_back(handler);
  return V3_OK;
}
// Removes the first matching registration. A handler that was never registered gets
// V3_INVALID_ARG, so the empty timers after terminate show that the module unregistered what it
// registered.
v3_result V3_API LoopUnregisterTimer(void* self, v3_timer_handler** handler)
{
  auto& timers = static_cast<CRunLoop*>(self)->timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
  {
    if (*it == handler)
    {
      timers.erase(it);
      return V3_OK;
    }
  }
  return V3_INVALID_ARG;
}
const CRunLoop::Table kRunLoopTable = {{NoInterface, Counted, Counted},
                                       {LoopRegisterFd, LoopUnregisterFd, LoopRegisterTimer, LoopUnregisterTimer}};

struct CHandler
{
  struct Table
  {
    v3_funknown unknown;
    v3_component_handler handler;
  };
  const Table* table;
  // Flags of each restart request, in order, which lets the test see when the latency change is
  // reported.
  std::vector<int32_t> restarts;
  // The IDs of performed edits; the values are dropped.
  std::vector<v3_param_id> performed;
};
v3_result V3_API HandlerBegin(void*, v3_param_id) { return V3_OK; }
v3_result V3_API HandlerPerform(void* self, v3_param_id id, double)
{
  static_cast<CHandler*>(self)->performed.push_back(id);
  return V3_OK;
}
v3_result V3_API HandlerEnd(void*, v3_param_id) { return V3_OK; }
v3_result V3_API HandlerRestart(void* self, int32_t flags)
{
  static_cast<CHandler*>(self)->restarts.push_back(flags);
  return V3_OK;
}
const CHandler::Table kHandlerTable = {{NoInterface, Counted, Counted},
                                       {HandlerBegin, HandlerPerform, HandlerEnd, HandlerRestart}};

// One parameter change: a queue of two points.
struct CQueue
{
  struct Table
  {
    v3_funknown unknown;
    v3_param_value_queue queue;
  };
  const Table* table;
  // The parameter ID this queue reports, 30 in the test.
  v3_param_id id;
  double values[2];
};
v3_param_id V3_API QueueId(void* self) { return static_cast<CQueue*>(self)->id; }
int32_t V3_API QueueCount(void*) { return 2; }
// Point i sits at sample offset i*8 with values[i]. With the test's {0.0, 1.0}, parameter 30 reads
// 0.0 at sample 0 and 1.0 at sample 8; any index outside 0..1 gets V3_INVALID_ARG.
v3_result V3_API QueuePoint(void* self, int32_t idx, int32_t* offset, double* value)
{
  if (idx < 0 || idx > 1)
    return V3_INVALID_ARG;
  *offset = idx * 8;
  *value = static_cast<CQueue*>(self)->values[idx];
  return V3_OK;
}
// The queue is input-only, so adding points is refused.
v3_result V3_API QueueAdd(void*, int32_t, double, int32_t*) { return V3_NOT_IMPLEMENTED; }
const CQueue::Table kQueueTable = {{NoInterface, Counted, Counted}, {QueueId, QueueCount, QueuePoint, QueueAdd}};

struct CChanges
{
  struct Table
  {
    v3_funknown unknown;
    v3_param_changes changes;
  };
  const Table* table;
  CQueue* queue;
};
int32_t V3_API ChangesCount(void*) { return 1; }
v3_param_value_queue** V3_API ChangesData(void* self, int32_t idx)
{
  // Casting a CQueue pointer to v3_param_value_queue** relies on its table pointer being the first
  // member; any index other than 0 yields null.
  return idx == 0 ? reinterpret_cast<v3_param_value_queue**>(static_cast<CChanges*>(self)->queue) : nullptr;
}
v3_param_value_queue** V3_API ChangesAdd(void*, v3_param_id*, int32_t*) { return nullptr; }
const CChanges::Table kChangesTable = {{NoInterface, Counted, Counted}, {ChangesCount, ChangesData, ChangesAdd}};

struct CStream
{
  struct Table
  {
    v3_funknown unknown;
    v3_bstream stream;
  };
  const Table* table;
  // Grows as the module writes; pos is the read and write cursor.
  std::vector<uint8_t> bytes;
  int64_t pos;
};
v3_result V3_API StreamRead(void* self, void* buffer, int32_t n, int32_t* got)
{
  auto* s = static_cast<CStream*>(self);
  const int64_t available = static_cast<int64_t>(s->bytes.size()) - s->pos;
  // Clamps the count to between 0 and the bytes left. For example, with 264 bytes, pos 260 and n 8
  // the count is 4, and a pos past the end makes available negative, so the count is 0. A short
  // read still returns V3_OK and reports the count through got.
  const int32_t count = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(n, available)));
  if (count > 0)
    std::memcpy(buffer, s->bytes.data() + s->pos, static_cast<size_t>(count));
  s->pos += count;
  if (got)
    *got = count;
  return V3_OK;
}
v3_result V3_API StreamWrite(void* self, void* buffer, int32_t n, int32_t* written)
{
  auto* s = static_cast<CStream*>(self);
  const auto* p = static_cast<const uint8_t*>(buffer);
  // Always appends to the end and moves pos by n, which matches writing a fresh stream from
  // position 0.
  s->bytes.insert(s->bytes.end(), p, p + n);
  s->pos += n;
  if (written)
    *written = n;
  return V3_OK;
}
v3_result V3_API StreamSeek(void* self, int64_t pos, int32_t mode, int64_t* result)
{
  auto* s = static_cast<CStream*>(self);
  // Only absolute, non-negative seeks are accepted; seeking past the end is allowed, and reads
  // there return zero bytes.
  if (mode != V3_SEEK_SET || pos < 0)
    return V3_INVALID_ARG;
  s->pos = pos;
  if (result)
    *result = pos;
  return V3_OK;
}
v3_result V3_API StreamTell(void* self, int64_t* pos)
{
  *pos = static_cast<CStream*>(self)->pos;
  return V3_OK;
}
const CStream::Table kStreamTable = {{NoInterface, Counted, Counted},
                                     {StreamRead, StreamWrite, StreamSeek, StreamTell}};

// Reads at most 128 UTF-16 units, stops at the first zero and narrows each unit to char, which
// keeps only ASCII text intact.
std::string Text16(const int16_t* s)
{
  std::string out;
  for (int i = 0; i < 128 && s[i]; ++i)
    out += static_cast<char>(s[i]);
  return out;
}

TEST(VST3AbiReference, AHostOfTheCDeclarationsDrivesTheModule)
{
#if defined(_WIN32)
  GTEST_SKIP() << "the C host of this test offers the Linux run loop";
#endif
  // The returned pointer is an object whose first word points to the factory table laid out as in
  // FactoryTable.
  void* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  const auto* ft = TableOf<FactoryTable>(factory);

  v3_factory_info finfo;
  ASSERT_EQ(ft->v1.get_factory_info(factory, &finfo), V3_OK);
  EXPECT_STREQ(finfo.vendor, "Corvantis");
  // Exactly one class is expected, so index 0 is used for every later class query and for the
  // class ID given to create_instance.
  ASSERT_EQ(ft->v1.num_classes(factory), 1);
  v3_class_info_2 info2;
  ASSERT_EQ(ft->v2.get_class_info_2(factory, 0, &info2), V3_OK);
  EXPECT_STREQ(info2.sub_categories, "Fx|Dynamics");
  v3_class_info_3 info3;
  ASSERT_EQ(ft->v3.get_class_info_utf16(factory, 0, &info3), V3_OK);
  EXPECT_EQ(Text16(info3.sdk_version), "VST 3.7.6");

  void* component = nullptr;
  ASSERT_EQ(ft->v1.create_instance(factory, info2.class_id, v3_component_iid, &component), V3_OK);
  ASSERT_NE(component, nullptr);
  const auto* ct = TableOf<ComponentTable>(component);

  CRunLoop runLoop{&kRunLoopTable, {}};
  CHost host{&kHostTable, &runLoop};
  // The host is passed as v3_funknown** because its first member is the table pointer; the module
  // can reach the run loop from here through HostQuery.
  ASSERT_EQ(ct->base.initialize(component, reinterpret_cast<v3_funknown**>(&host)), V3_OK);
  EXPECT_EQ(ct->comp.get_bus_count(component, V3_AUDIO, V3_INPUT), 2);
  v3_bus_info bus;
  ASSERT_EQ(ct->comp.get_bus_info(component, V3_AUDIO, V3_INPUT, 1, &bus), V3_OK);
  EXPECT_EQ(bus.bus_type, V3_AUX);
  EXPECT_EQ(bus.channel_count, 2);

  void* processor = nullptr;
  // The processor, controller and requirements interfaces all come from the one component object.
  // Each pointer is used only through its own table and released at the end.
  ASSERT_EQ(ct->unknown.query_interface(component, v3_audio_processor_iid, &processor), V3_OK);
  const auto* pt = TableOf<ProcessorTable>(processor);
  void* controller = nullptr;
  ASSERT_EQ(ct->unknown.query_interface(component, v3_edit_controller_iid, &controller), V3_OK);
  const auto* et = TableOf<ControllerTable>(controller);
  void* requirements = nullptr;
  ASSERT_EQ(ct->unknown.query_interface(component, v3_process_context_requirements_iid, &requirements), V3_OK);
  // Zero means the module asks for no process-context fields, which fits ctx being left null in
  // the block below.
  EXPECT_EQ(TableOf<RequirementsTable>(requirements)->req.get_process_context_requirements(requirements), 0u);

  EXPECT_EQ(et->ctrl.get_parameter_count(controller), 32);
  v3_param_info pinfo;
  ASSERT_EQ(et->ctrl.get_parameter_info(controller, 31, &pinfo), V3_OK);
  // Index 31 is the last of the 32 parameters; its ID 65536 differs from its index, while the test
  // uses 30 and 0 below as both index and ID.
  EXPECT_EQ(pinfo.param_id, 65536u);
  EXPECT_TRUE(pinfo.flags & V3_PARAM_IS_BYPASS);
  EXPECT_EQ(Text16(pinfo.title), "Bypass");
  v3_str_128 text;
  ASSERT_EQ(et->ctrl.get_parameter_string_for_value(controller, 30, 1.0, text), V3_OK);
  EXPECT_EQ(Text16(text), "Oversampling On");
  EXPECT_DOUBLE_EQ(et->ctrl.normalised_parameter_to_plain(controller, 0, 0.5), 13.25);
  // Installed before processing so the controller has somewhere to send its restart request.
  CHandler handler{&kHandlerTable, {}, {}};
  ASSERT_EQ(et->ctrl.set_component_handler(controller, reinterpret_cast<v3_component_handler**>(&handler)), V3_OK);

  // Two stereo inputs and one stereo output, matching the two input buses reported above.
  v3_speaker_arrangement ins[2] = {V3_SPEAKER_L | V3_SPEAKER_R, V3_SPEAKER_L | V3_SPEAKER_R};
  v3_speaker_arrangement outs[1] = {V3_SPEAKER_L | V3_SPEAKER_R};
  EXPECT_EQ(pt->proc.set_bus_arrangements(processor, ins, 2, outs, 1), V3_OK);
  EXPECT_EQ(pt->proc.can_process_sample_size(processor, V3_SAMPLE_64), V3_OK);
  // Fields in order are process mode, sample size, maximum block of 256 frames and sample rate
  // 48000.
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_64, 256, 48000.0};
  ASSERT_EQ(pt->proc.setup_processing(processor, &setup), V3_OK);
  // The component is activated before processing is switched on, and the teardown below undoes the
  // two steps in reverse order.
  ASSERT_EQ(ct->comp.set_active(component, 1), V3_OK);
  ASSERT_EQ(pt->proc.set_processing(processor, 1), V3_OK);

  // Oversampling on, delivered with the block: the latency changes and the host hears of it from its run loop.
  CQueue queue{&kQueueTable, 30, {0.0, 1.0}};
  CChanges changes{&kChangesTable, &queue};
  // Channels 0-1 feed the main input, 2-3 the aux input, both at 0.25, and 4-5 are the zeroed
  // output, so ptrs is split into three slices of two.
  std::vector<double> channel[6];
  double* ptrs[6];
  for (int c = 0; c < 6; ++c)
  {
    channel[c].assign(256, c < 4 ? 0.25 : 0.0);
    ptrs[c] = channel[c].data();
  }
  // Zero-initialising leaves silence flags clear and the 32-bit buffers null.
  v3_audio_bus_buffers inBuses[2] = {};
  v3_audio_bus_buffers outBus = {};
  inBuses[0].num_channels = 2;
  inBuses[0].channel_buffers_64 = ptrs;
  inBuses[1].num_channels = 2;
  inBuses[1].channel_buffers_64 = ptrs + 2;
  outBus.num_channels = 2;
  outBus.channel_buffers_64 = ptrs + 4;
  // Output parameters, events and process context stay null; only the input parameter changes are
  // supplied.
  v3_process_data data = {};
  data.symbolic_sample_size = V3_SAMPLE_64;
  data.nframes = 256;
  data.num_input_buses = 2;
  data.num_output_buses = 1;
  data.inputs = inBuses;
  data.outputs = &outBus;
  data.input_params = reinterpret_cast<v3_param_changes**>(&changes);
  ASSERT_EQ(pt->proc.process(processor, &data), V3_OK);
  // A nonzero output at sample 100 shows that the block reached the output channels.
  EXPECT_NE(channel[4][100], 0.0);
  // The controller reports the queue's last point, 1.0 at sample 8, once the block has been
  // processed.
  EXPECT_DOUBLE_EQ(et->ctrl.get_parameter_normalised(controller, 30), 1.0);

  // No restart arrives during process itself; the latency change waits for the single registered
  // timer. Firing that timer delivers one restart flagged V3_RESTART_LATENCY_CHANGED, after which
  // the processor reports 64 samples.
  EXPECT_TRUE(handler.restarts.empty());
  ASSERT_EQ(runLoop.timers.size(), 1u);
  v3_timer_handler** timer = runLoop.timers[0];
  TableOf<TimerTable>(timer)->timer.on_timer(timer);
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], V3_RESTART_LATENCY_CHANGED);
  EXPECT_EQ(pt->proc.get_latency_samples(processor), 64u);

  CStream saved{&kStreamTable, {}, 0};
  ASSERT_EQ(ct->comp.get_state(component, reinterpret_cast<v3_bstream**>(&saved)), V3_OK);
  // The saved state is 264 bytes, and the double at byte offset 252 holds the value 1.0 set
  // through the block.
  EXPECT_EQ(saved.bytes.size(), 264u);
  double oversampling = 0.0;
  std::memcpy(&oversampling, saved.bytes.data() + 252, sizeof(double));
  EXPECT_EQ(oversampling, 1.0);
  // Rewinding is needed because set_state reads from pos, which stands at 264 after writing, where
  // every read would return zero bytes.
  saved.pos = 0;
  EXPECT_EQ(ct->comp.set_state(component, reinterpret_cast<v3_bstream**>(&saved)), V3_OK);
  CStream controllerState{&kStreamTable, {}, 0};
  EXPECT_EQ(et->ctrl.get_state(controller, reinterpret_cast<v3_bstream**>(&controllerState)), V3_OK);
  // The controller writes nothing of its own to its state stream.
  EXPECT_TRUE(controllerState.bytes.empty());

  EXPECT_EQ(pt->proc.set_processing(processor, 0), V3_OK);
  EXPECT_EQ(ct->comp.set_active(component, 0), V3_OK);
  // Terminate must unregister the timer taken at initialize, leaving the run loop's list empty.
  EXPECT_EQ(ct->base.terminate(component), V3_OK);
  EXPECT_TRUE(runLoop.timers.empty());

  // The three queried interfaces are released first, so the component's final unref and then the
  // factory's each reach zero.
  TableOf<RequirementsTable>(requirements)->unknown.unref(requirements);
  et->unknown.unref(controller);
  pt->unknown.unref(processor);
  EXPECT_EQ(ct->unknown.unref(component), 0u);
  EXPECT_EQ(ft->unknown.unref(factory), 0u);
}

} // namespace
