// Decoding throughput of the stub's own code against zlib and libdeflate on
// the same jobs, from the same files in memory-backed storage:
//
//   Stub*       DecodeDeflateEntry and CopyStoredEntry as the driver runs them
//               (SelfImage file, InputFeed, OutputWindow, CRC-32, output file);
//   ZlibInflate zlib's inflate doing the same job: 32 KiB reads, 32 KiB
//               writes, zlib's crc32 (and once without it);
//   Libdeflate  libdeflate's whole-buffer decompressor: the file read whole,
//               decompressed, libdeflate_crc32, one write.
//
// Throughput is counted in uncompressed bytes. The Crc rows are each side's
// CRC-32 alone; the stub's also without carry-less multiplication, as on a
// processor that lacks it. tests/bench/decode_bench.sh runs this in the native build and
// in the 32-bit build of the stub's code generation (preset i686) and
// prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode/crc.h"
#include "decode/decode.h"
#include "decode/extract_state.h"
#include "decode/self_image.h"
#include "platform/platform.h"
#include "startup/startup.h"
#include "support/zip_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFileBytes(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (out.size() > limit) out.resize(limit);
    return out;
}

enum Data { Text, Binary, Words };

// Lines of 4 to 14 words of 2 to 9 letters, drawn from 3000: the text of the
// other benchmarks, with fewer and shorter matches than real prose.
Bytes GeneratedWords(std::size_t size) {
    std::uint32_t s = 1;
    const auto next = [&s] {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        return s;
    };
    std::vector<std::string> words(3000);
    for (std::string& w : words)
        for (std::uint32_t n = 2 + next() % 8; n > 0; --n) w += static_cast<char>('a' + next() % 26);
    Bytes out;
    while (out.size() < size) {
        for (std::uint32_t n = 4 + next() % 11; n > 0; --n) {
            const std::string& w = words[next() % words.size()];
            out.insert(out.end(), w.begin(), w.end());
            out.push_back(n > 1 ? ' ' : '\n');
        }
    }
    out.resize(size);
    return out;
}

// Text: the system's licence texts, repeated up to 8 MiB. Binary: programs and
// libraries of the system (the same in the 64-bit and the 32-bit build).
// Words: generated text.
Bytes Corpus(Data data) {
    if (data == Words) return GeneratedWords(8u << 20);
    const bool text = data == Text;
    const char* sources[][4] = {
        {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
         "/usr/share/common-licenses/LGPL-2.1", "/usr/share/common-licenses/Artistic"},
        {"/usr/bin/cmake", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6",
         "/usr/bin/ctest"}};
    Bytes out;
    const std::size_t target = 8u << 20;
    for (int round = 0; out.size() < target && round < 128; ++round)
        for (const char* path : sources[text ? 0 : 1]) {
            const Bytes part = ReadFileBytes(path, 4u << 20);
            out.insert(out.end(), part.begin(), part.end());
        }
    out.resize(std::min(out.size(), target));
    return out;
}

const char Password[] = "benchmark";

struct Sample {
    std::string deflated;   // the raw Deflate file (zlib level 6)
    std::string plain;      // the plain bytes as a file
    std::string encrypted;  // the plain bytes under the traditional cipher
    std::size_t compressedSize = 0;
    std::size_t plainSize = 0;
    std::uint32_t crc = 0;
    Bytes plainBytes;
};

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The traditional cipher's encryption: the keys advance with the plain byte.
Bytes Encrypt(const Bytes& plain) {
    InitKeys(String(Password));
    Bytes out(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(plain[i] ^ KeystreamByte());
        UpdateKeys(plain[i]);
    }
    return out;
}

const Sample& GetSample(Data data) {
    static Sample samples[3];
    Sample& s = samples[data];
    if (s.deflated.empty()) {
        static std::uint32_t table[256];
        if (CrcTable == nullptr) {
            CrcTable = table;
            BuildCrcTable();
        }
        s.plainBytes = Corpus(data);
        const Bytes compressed = DeflateRaw(s.plainBytes, 6);
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        const std::string stem =
            std::string(dir) + "/sfx-bench-" + std::to_string(data) + "-" + std::to_string(getpid());
        s.deflated = stem + ".deflate";
        s.plain = stem + ".plain";
        s.encrypted = stem + ".encrypted";
        WriteBytes(s.deflated, compressed);
        WriteBytes(s.plain, s.plainBytes);
        WriteBytes(s.encrypted, Encrypt(s.plainBytes));
        s.compressedSize = compressed.size();
        s.plainSize = s.plainBytes.size();
        s.crc = static_cast<std::uint32_t>(crc32(0, s.plainBytes.data(), static_cast<uInt>(s.plainSize)));
        std::atexit([] {
            for (Sample& each : samples)
                for (const std::string* path : {&each.deflated, &each.plain, &each.encrypted})
                    if (!path->empty()) std::remove(path->c_str());
        });
    }
    return s;
}

// One entry through the stub's code, as the driver runs it: method 8
// (deflated) or 0 (stored), encrypted or not.
void StubEntry(benchmark::State& state, const std::string& path, std::size_t size, int method, bool encrypted,
               const Sample& s) {
    for (auto _ : state) {
        StartRun(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        SeekArchive(0, SeekFromStart);
        ExtractState.OutputHandle = CreateFileA("/dev/null", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ExtractState.CurrentHeader = LocalEntryHeader{};
        ExtractState.CurrentHeader.method = static_cast<std::uint16_t>(method);
        ExtractState.CurrentHeader.flags = encrypted ? FlagEncrypted : 0;
        if (encrypted) InitKeys(String(Password));
        ExtractState.RemainingInput = static_cast<std::int32_t>(size);
        ExtractState.RunningCrc = 0xFFFFFFFFu;
        ExtractState.EntryIncomplete = false;
        ExtractState.RemainingOutput = 0xFFFFFFFFu;  // no declared size to hold the output to
        ExtractState.OutputRefused = false;
        if (method == 0) {
            CopyStoredEntry();
        } else {
            DecodeDeflateEntry();
        }
        CloseHandle(ExtractState.OutputHandle);
        CloseHandle(SelfImage.Handle);
        if ((ExtractState.RunningCrc ^ 0xFFFFFFFFu) != s.crc || ExtractState.EntryIncomplete)
            state.SkipWithError("wrong output");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.plainSize));
}

void StubDecode(benchmark::State& state, Data data) {
    const Sample& s = GetSample(data);
    StubEntry(state, s.deflated, s.compressedSize, 8, false, s);
}

void StubStored(benchmark::State& state, Data data) {
    const Sample& s = GetSample(data);
    StubEntry(state, s.plain, s.plainSize, 0, false, s);
}

void StubEncryptedStored(benchmark::State& state, Data data) {
    const Sample& s = GetSample(data);
    StubEntry(state, s.encrypted, s.plainSize, 0, true, s);
}

void ZlibInflate(benchmark::State& state, Data data, bool withCrc) {
    const Sample& s = GetSample(data);
    std::vector<std::uint8_t> in(32768), out(32768);
    for (auto _ : state) {
        const int input = open(s.deflated.c_str(), O_RDONLY);
        const int output = open("/dev/null", O_WRONLY);
        z_stream z{};
        inflateInit2(&z, -15);
        uLong crc = crc32(0, Z_NULL, 0);
        int ret = Z_OK;
        while (ret == Z_OK) {
            if (z.avail_in == 0) {
                const ssize_t n = read(input, in.data(), in.size());
                if (n <= 0) break;
                z.next_in = in.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            ret = inflate(&z, Z_NO_FLUSH);
            const uInt produced = static_cast<uInt>(out.size() - z.avail_out);
            if (write(output, out.data(), produced) < 0) break;
            if (withCrc) crc = crc32(crc, out.data(), produced);
        }
        inflateEnd(&z);
        close(input);
        close(output);
        if (ret != Z_STREAM_END || (withCrc && crc != s.crc)) state.SkipWithError("zlib failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.plainSize));
}

void Libdeflate(benchmark::State& state, Data data) {
    const Sample& s = GetSample(data);
    std::vector<std::uint8_t> in(s.compressedSize), out(s.plainSize);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        const int input = open(s.deflated.c_str(), O_RDONLY);
        const int output = open("/dev/null", O_WRONLY);
        std::size_t got = 0;
        while (got < in.size()) {
            const ssize_t n = read(input, in.data() + got, in.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        std::size_t produced = 0;
        const libdeflate_result r =
            libdeflate_deflate_decompress(d, in.data(), got, out.data(), out.size(), &produced);
        const std::uint32_t crc = libdeflate_crc32(0, out.data(), produced);
        if (write(output, out.data(), produced) < 0) state.SkipWithError("write failed");
        close(input);
        close(output);
        if (r != LIBDEFLATE_SUCCESS || crc != s.crc) state.SkipWithError("libdeflate failed");
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.plainSize));
}

// Each side's CRC-32 over the plain bytes in 32 KiB pieces.
enum class CrcOf { Stub, StubTables, Zlib, Libdeflate };

void Crc(benchmark::State& state, CrcOf which) {
    const Sample& s = GetSample(Text);
    const bool multiply = CrcByCarrylessMultiply;
    if (which == CrcOf::StubTables) CrcByCarrylessMultiply = false;
    for (auto _ : state) {
        std::uint32_t crc = 0xFFFFFFFFu;
        uLong zcrc = 0;
        for (std::size_t at = 0; at < s.plainSize; at += 32768) {
            const std::size_t n = std::min<std::size_t>(32768, s.plainSize - at);
            if (which == CrcOf::Stub || which == CrcOf::StubTables)
                CrcUpdate(s.plainBytes.data() + at, static_cast<std::int32_t>(n), crc);
            if (which == CrcOf::Zlib) zcrc = crc32(zcrc, s.plainBytes.data() + at, static_cast<uInt>(n));
            if (which == CrcOf::Libdeflate) crc = libdeflate_crc32(crc, s.plainBytes.data() + at, n);
        }
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(zcrc);
    }
    CrcByCarrylessMultiply = multiply;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.plainSize));
}

}  // namespace

BENCHMARK_CAPTURE(StubDecode, text, Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibInflate, text, Text, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibInflate, text_without_crc32, Text, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, text, Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StubDecode, words, Words)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibInflate, words, Words, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, words, Words)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StubDecode, binary, Binary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibInflate, binary, Binary, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZlibInflate, binary_without_crc32, Binary, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Libdeflate, binary, Binary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StubStored, text, Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StubEncryptedStored, text, Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, stub, CrcOf::Stub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, stub_without_multiply, CrcOf::StubTables)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, zlib, CrcOf::Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, libdeflate, CrcOf::Libdeflate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
