"""Schema parser of msgc: proto2-style message definitions into a small model.

The language: `syntax = "proto2";` (optional), `import "path";`, `package a.b;` (may appear
more than once: each applies to the definitions that follow it; definitions before the first
`package` have none), `option source_path = "...";` (the generated source the self-merge check
names), `message` and `enum` definitions, nested messages and enums, fields
`optional|required|repeated TYPE name = N [default = V, packed = true];`,
`extensions N;` / `extensions N to M|max;`, `oneof name { TYPE name = N; ... }` (message
members only), `extend TYPE { optional MESSAGE name = N; }` inside a message (singular message
extensions of a class with an extension range, named in the scope of the message that declares
them), `reserved ...;`, message options `option arena_enabled = true;`, and the
definition groups of a file: `definition_group N;` / `definition_group N after A, B;` at file
level, `option definition_group = N;` in a message (nested messages inherit it) or an enum.
"""

import re

SCALAR_TYPES = (
    "double", "float", "int64", "uint64", "int32", "fixed64", "fixed32", "bool",
    "uint32", "sfixed32", "sfixed64", "sint32", "sint64", "string", "bytes",
)
MAX_FIELD_NUMBER = 536870911


class SchemaError(Exception):
    pass


class Enum:
    def __init__(self, name, package, parent):
        self.name = name
        self.package = package
        self.parent = parent
        self.values = []  # (name, number)
        self.options = {}

    @property
    def full_name(self):
        return _full_name(self)


class Field:
    def __init__(self, label, type_name, name, number, options, line):
        self.label = label
        self.type_name = type_name
        self.name = name
        self.number = number
        self.options = options
        self.line = line
        self.resolved = None  # Message or Enum for non-scalar types
        self.oneof = None  # the name of the oneof that holds the field, if any
        self.extendee_name = None  # extensions: the extended type as written
        self.extendee = None  # extensions: the resolved extended Message
        self.scope = None  # extensions: the Message that declares it

    @property
    def is_repeated(self):
        return self.label == "repeated"

    @property
    def is_required(self):
        return self.label == "required"

    @property
    def kind(self):
        if self.type_name in SCALAR_TYPES:
            return self.type_name
        return "message" if isinstance(self.resolved, Message) else "enum"

    @property
    def is_packed(self):
        return self.options.get("packed") == "true"


class Message:
    def __init__(self, name, package, parent):
        self.name = name
        self.package = package
        self.parent = parent
        self.fields = []  # declaration order
        self.messages = []
        self.enums = []
        self.extension_ranges = []  # half-open (start, end)
        self.oneofs = []  # (name, [fields]) in declaration order
        self.extensions = []  # Fields of the extend blocks in the message's scope, in order
        self.options = {}

    def presence_bit(self, field):
        """The presence bit of a singular or repeated field: its position in declaration
        order among the fields outside oneofs (oneof members have none)."""
        bits = [f for f in self.fields if f.oneof is None]
        return bits.index(field)

    @property
    def presence_bit_count(self):
        return sum(1 for f in self.fields if f.oneof is None)

    @property
    def full_name(self):
        return _full_name(self)

    @property
    def arena_enabled(self):
        return self.options.get("arena_enabled") == "true"


class DefinitionGroup:
    """A set of a file's classes whose default instances are built together, after the
    groups of `after` (in that order)."""

    def __init__(self, number, after, line):
        self.number = number
        self.after = after
        self.line = line
        self.messages = []  # the file's declaration order, which is their creation order
        self.enums = []


class SchemaFile:
    def __init__(self, path):
        self.path = path
        self.imports = []
        self.options = {}
        self.messages = []  # top level, in order
        self.enums = []
        self.groups = []  # DefinitionGroup, in declaration order

    def all_messages(self):
        out = []

        def walk(message):
            out.append(message)
            for nested in message.messages:
                walk(nested)

        for message in self.messages:
            walk(message)
        return out

    def all_enums(self):
        out = list(self.enums)
        for message in self.all_messages():
            out.extend(message.enums)
        return out


def _full_name(node):
    parts = []
    while node is not None:
        parts.append(node.name)
        if node.parent is None:
            break
        node = node.parent
    name = ".".join(reversed(parts))
    return node.package + "." + name if node.package else name


_TOKEN = re.compile(
    r'\s+|//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|-?[0-9][0-9A-Za-z_.+-]*|-inf|-nan|\.?[A-Za-z_][A-Za-z0-9_.]*|[{}=;\[\],<>()]',
    re.S)


def tokenize(text, path):
    tokens = []
    pos = 0
    line = 1
    while pos < len(text):
        match = _TOKEN.match(text, pos)
        if not match:
            raise SchemaError("%s:%d: unexpected character %r" % (path, line, text[pos]))
        token = match.group(0)
        if not (token.isspace() or token.startswith("//") or token.startswith("/*")):
            tokens.append((token, line))
        line += token.count("\n")
        pos = match.end()
    return tokens


class _Parser:
    def __init__(self, text, path):
        self.path = path
        self.tokens = tokenize(text, path)
        self.pos = 0
        self.package = ""

    def error(self, message):
        line = self.tokens[min(self.pos, len(self.tokens) - 1)][1] if self.tokens else 1
        raise SchemaError("%s:%d: %s" % (self.path, line, message))

    def peek(self):
        return self.tokens[self.pos][0] if self.pos < len(self.tokens) else None

    def line(self):
        return self.tokens[min(self.pos, len(self.tokens) - 1)][1]

    def next(self):
        if self.pos >= len(self.tokens):
            self.error("unexpected end of file")
        token = self.tokens[self.pos][0]
        self.pos += 1
        return token

    def expect(self, token):
        got = self.next()
        if got != token:
            self.pos -= 1
            self.error("expected %r, got %r" % (token, got))

    def identifier(self):
        token = self.next()
        if not re.match(r"^\.?[A-Za-z_][A-Za-z0-9_.]*$", token):
            self.pos -= 1
            self.error("expected a name, got %r" % token)
        return token

    def integer(self):
        token = self.next()
        try:
            return int(token, 0)
        except ValueError:
            self.pos -= 1
            self.error("expected an integer, got %r" % token)

    def string(self):
        token = self.next()
        if not token.startswith('"'):
            self.pos -= 1
            self.error("expected a string, got %r" % token)
        return _unquote(token)

    def constant(self):
        token = self.next()
        return _unquote(token) if token.startswith('"') else token

    def parse(self):
        schema = SchemaFile(self.path)
        while self.peek() is not None:
            token = self.next()
            if token == "syntax":
                self.expect("=")
                if self.string() != "proto2":
                    self.error("only proto2 syntax is supported")
                self.expect(";")
            elif token == "package":
                self.package = self.identifier()
                self.expect(";")
            elif token == "import":
                schema.imports.append(self.string())
                self.expect(";")
            elif token == "option":
                name = self.identifier()
                self.expect("=")
                schema.options[name] = self.constant()
                self.expect(";")
            elif token == "definition_group":
                schema.groups.append(self.definition_group())
            elif token == "message":
                schema.messages.append(self.message(None))
            elif token == "enum":
                schema.enums.append(self.enum(None))
            elif token == ";":
                pass
            else:
                self.pos -= 1
                self.error("unexpected %r" % token)
        return schema

    def definition_group(self):
        line = self.line()
        number = self.integer()
        after = []
        if self.peek() == "after":
            self.next()
            after.append(self.integer())
            while self.peek() == ",":
                self.next()
                after.append(self.integer())
        self.expect(";")
        return DefinitionGroup(number, after, line)

    def message(self, parent):
        message = Message(self.identifier(), self.package, parent)
        self.expect("{")
        while True:
            token = self.next()
            if token == "}":
                break
            if token == "message":
                message.messages.append(self.message(message))
            elif token == "enum":
                message.enums.append(self.enum(message))
            elif token == "option":
                name = self.identifier()
                self.expect("=")
                message.options[name] = self.constant()
                self.expect(";")
            elif token == "extensions":
                start = self.integer()
                end = start
                if self.peek() == "to":
                    self.next()
                    end = MAX_FIELD_NUMBER if self.peek() == "max" else None
                    if end is None:
                        end = self.integer()
                    else:
                        self.next()
                message.extension_ranges.append((start, end + 1))
                self.expect(";")
            elif token == "reserved":
                while self.next() != ";":
                    pass
            elif token in ("optional", "required", "repeated"):
                message.fields.append(self.field(token))
            elif token == "extend":
                extendee = self.identifier()
                self.expect("{")
                while self.peek() != "}":
                    label = self.next()
                    if label != "optional":
                        self.pos -= 1
                        self.error("only optional extensions are supported, got %r" % label)
                    field = self.field(label)
                    field.extendee_name = extendee
                    field.scope = message
                    message.extensions.append(field)
                self.expect("}")
            elif token == "oneof":
                name = self.identifier()
                self.expect("{")
                members = []
                while self.peek() != "}":
                    if self.peek() == "option":
                        while self.next() != ";":
                            pass
                        continue
                    field = self.field("optional")
                    field.oneof = name
                    members.append(field)
                    message.fields.append(field)
                self.expect("}")
                if not members:
                    self.error("oneof %s has no fields" % name)
                if any(o[0] == name for o in message.oneofs):
                    self.error("oneof %s declared twice" % name)
                message.oneofs.append((name, members))
            elif token == ";":
                pass
            else:
                self.pos -= 1
                self.error("unexpected %r in message %s" % (token, message.name))
        _check_message(self, message)
        _check_extensions(self, message)
        return message

    def field(self, label):
        line = self.line()
        type_name = self.identifier()
        name = self.identifier()
        self.expect("=")
        number = self.integer()
        options = {}
        if self.peek() == "[":
            self.next()
            while True:
                key = self.identifier()
                self.expect("=")
                options[key] = self.constant()
                token = self.next()
                if token == "]":
                    break
                if token != ",":
                    self.pos -= 1
                    self.error("expected ',' or ']'")
        self.expect(";")
        return Field(label, type_name, name, number, options, line)

    def enum(self, parent):
        enum = Enum(self.identifier(), self.package, parent)
        self.expect("{")
        while True:
            token = self.next()
            if token == "}":
                break
            if token == "option":
                name = self.identifier()
                self.expect("=")
                enum.options[name] = self.constant()
                self.expect(";")
                continue
            self.expect("=")
            number = self.integer()
            if not -2**31 <= number < 2**31:
                self.pos -= 1
                self.error("enum value %s = %d does not fit 32 bits" % (token, number))
            if token in dict(enum.values):
                self.error("enum value %s used twice in %s" % (token, enum.name))
            enum.values.append((token, number))
            if self.peek() == "[":
                while self.next() != "]":
                    pass
            self.expect(";")
        if not enum.values:
            self.error("enum %s has no values" % enum.name)
        return enum


def _unquote(token):
    """The bytes of a quoted constant (C escapes resolved), one character per byte."""
    body = token[1:-1]
    try:
        return bytes(body, "utf-8").decode("unicode_escape").encode("latin-1").decode("latin-1")
    except (UnicodeDecodeError, UnicodeEncodeError):
        raise SchemaError("bad string constant %s" % token)


def _check_message(parser, message):
    numbers = {}
    names = set()
    for field in message.fields:
        if not 1 <= field.number <= MAX_FIELD_NUMBER or 19000 <= field.number <= 19999:
            parser.error("field %s.%s has an invalid number %d" % (message.name, field.name,
                                                                   field.number))
        if field.number in numbers:
            parser.error("field number %d used twice in %s" % (field.number, message.name))
        if field.name in names:
            parser.error("field name %s used twice in %s" % (field.name, message.name))
        numbers[field.number] = field
        names.add(field.name)
        if field.is_packed and (not field.is_repeated or field.type_name in ("string", "bytes")):
            parser.error("field %s cannot be packed" % field.name)
        for start, end in message.extension_ranges:
            if start <= field.number < end:
                parser.error("field %s lies in an extension range" % field.name)


def _check_extensions(parser, message):
    names = set(f.name for f in message.fields) | set(m.name for m in message.messages) | \
        set(e.name for e in message.enums)
    for extension in message.extensions:
        if extension.name in names:
            parser.error("extension name %s used twice in %s" % (extension.name, message.name))
        names.add(extension.name)
        if not 1 <= extension.number <= MAX_FIELD_NUMBER:
            parser.error("extension %s has an invalid number %d" % (extension.name,
                                                                    extension.number))
        if extension.options:
            parser.error("extension %s takes no options" % extension.name)


def parse(text, path="<schema>"):
    return _Parser(text, path).parse()


def resolve(files):
    """Resolves every field type of `files` (a list of SchemaFile, imports included)."""
    types = {}
    for schema in files:
        for node in schema.all_messages() + schema.all_enums():
            if node.full_name in types:
                raise SchemaError("%s: type %s defined twice" % (schema.path, node.full_name))
            types[node.full_name] = node
    for schema in files:
        for message in schema.all_messages():
            for field in message.fields:
                if field.type_name in SCALAR_TYPES:
                    if field.oneof is not None:
                        raise SchemaError("%s:%d: oneof member %s must be a message" %
                                          (schema.path, field.line, field.name))
                    continue
                field.resolved = _lookup(types, message, field.type_name)
                if field.resolved is None:
                    raise SchemaError("%s:%d: unknown type %s" % (schema.path, field.line,
                                                                   field.type_name))
                if field.oneof is not None and not isinstance(field.resolved, Message):
                    raise SchemaError("%s:%d: oneof member %s must be a message" %
                                      (schema.path, field.line, field.name))
                if field.is_packed and isinstance(field.resolved, Message):
                    raise SchemaError("%s:%d: a message field cannot be packed" %
                                      (schema.path, field.line))
        for message in schema.all_messages():
            for extension in message.extensions:
                _resolve_extension(schema, message, extension, types)
    _check_extension_numbers(files)
    return types


def _resolve_extension(schema, scope, extension, types):
    where = "%s:%d: " % (schema.path, extension.line)
    extension.resolved = _lookup(types, scope, extension.type_name)
    if not isinstance(extension.resolved, Message):
        raise SchemaError(where + "extension %s must be of a message type" % extension.name)
    extension.extendee = _lookup(types, scope, extension.extendee_name)
    if not isinstance(extension.extendee, Message):
        raise SchemaError(where + "extended type %s is no message" % extension.extendee_name)
    if not any(start <= extension.number < end
               for start, end in extension.extendee.extension_ranges):
        raise SchemaError(where + "%s has no extension range holding %d" %
                          (extension.extendee.full_name, extension.number))


def _check_extension_numbers(files):
    seen = {}
    for schema in files:
        for message in schema.all_messages():
            for extension in message.extensions:
                key = (extension.extendee.full_name, extension.number)
                if key in seen:
                    raise SchemaError("%s:%d: extension number %d of %s used twice" %
                                      (schema.path, extension.line, extension.number, key[0]))
                seen[key] = extension


def _lookup(types, scope, name):
    if name.startswith("."):
        return types.get(name[1:])
    # Innermost scope first: nested types, then enclosing messages, then the package levels.
    node = scope
    while node is not None:
        candidate = types.get(node.full_name + "." + name)
        if candidate is not None:
            return candidate
        node = node.parent
    package = scope.package
    while True:
        candidate = types.get(package + "." + name if package else name)
        if candidate is not None:
            return candidate
        if not package:
            return None
        package = package.rpartition(".")[0]


def group_of(node):
    """The definition group a message or enum names, or inherits from its enclosing message;
    None when neither names one."""
    while node is not None:
        if "definition_group" in node.options:
            return node.options["definition_group"]
        node = node.parent
    return None


def check_definition_groups(schema):
    """Assigns the classes and enums of `schema` (resolved) to its definition groups and
    checks the plan; returns the groups in declaration order ([] when the file has none).

    Building a group sets its flag, builds its `after` groups, creates its classes and then
    links their sub-message fields to the defaults of the field types, building a missing
    type's group first. A link into a group whose flag is set but whose classes do not exist
    yet would find no default: the plan is rejected when any first build (of any one group,
    as a default-instance accessor starts it, or of the file's initialiser, which builds the
    groups in declaration order) reaches such a link."""
    path = schema.path
    nodes = schema.all_messages() + schema.all_enums()
    if not schema.groups:
        for node in nodes:
            if group_of(node) is not None:
                raise SchemaError("%s: %s names a definition group but the file declares none" %
                                  (path, node.full_name))
        return []
    by_number = {}
    for group in schema.groups:
        if group.number in by_number:
            raise SchemaError("%s:%d: definition group %d declared twice" %
                              (path, group.line, group.number))
        if group.number < 1:
            raise SchemaError("%s:%d: definition group %d must be positive" %
                              (path, group.line, group.number))
        by_number[group.number] = group
    for group in schema.groups:
        group.messages, group.enums = [], []
        for first in group.after:
            if first not in by_number or first == group.number:
                raise SchemaError("%s:%d: definition group %d cannot build group %d first" %
                                  (path, group.line, group.number, first))
    for node in nodes:
        text = group_of(node)
        if text is None:
            raise SchemaError("%s: %s belongs to no definition group" % (path, node.full_name))
        try:
            number = int(text, 0)
        except ValueError:
            number = None
        if number not in by_number:
            raise SchemaError("%s: %s names an undeclared definition group %s" %
                              (path, node.full_name, text))
        group = by_number[number]
        (group.messages if isinstance(node, Message) else group.enums).append(node)
    owner = {id(m): by_number[int(group_of(m), 0)] for m in schema.all_messages()}

    def links(group):
        for message in group.messages:
            for field in message.fields:
                if field.kind == "message" and not field.is_repeated and field.oneof is None \
                        and id(field.resolved) in owner:
                    yield message, field

    def simulate(order, start):
        state = {}  # number -> "building" (flag set, no classes yet) or "created"

        def build(group):
            if group.number in state:
                return
            state[group.number] = "building"
            for first in group.after:
                build(by_number[first])
            state[group.number] = "created"
            for message, field in links(group):
                target = owner[id(field.resolved)]
                if state.get(target.number) == "building":
                    raise SchemaError(
                        "%s:%d: %s.%s links to a default of definition group %d, which is not "
                        "built yet when %s builds group %d" %
                        (path, field.line, message.full_name, field.name, target.number, start,
                         group.number))
                build(target)

        for group in order:
            build(group)

    for group in schema.groups:
        simulate([group], "a first use of group %d" % group.number)
    simulate(schema.groups, "the file initialiser")
    return schema.groups
