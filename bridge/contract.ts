/**
 * The bridge contract as the page reads it: the host commands declared once in `contract.json`,
 * with the argument rules the host applies before a command runs and the failure texts it
 * answers when they are broken.
 */
import contract from './contract.json';

/** The name of a host command as the bridge knows it, e.g. `"write_files"`. */
export type CommandName = keyof typeof contract.commands;

/** The argument names of a command, as the contract declares them. */
export type ContractArgumentName<C extends CommandName> =
  keyof (typeof contract.commands)[C]['arguments'];

/** The JSON type an argument must have: a key of the contract's `types`. */
export type ArgumentType = keyof typeof contract.types;

/** One argument of a command: its name, its type and whether it may be left out. */
export interface ArgumentRule {
  readonly name: string;
  readonly type: ArgumentType;
  readonly optional: boolean;
}

/** What the contract says of one command. */
export interface CommandContract {
  readonly name: CommandName;
  /** The arguments in the order the host checks them. */
  readonly arguments: readonly ArgumentRule[];
  /** The answer in words. */
  readonly answer: string;
  /** Failure texts the command itself may answer, with `{…}` standing for a value. */
  readonly failures: readonly string[];
}

interface DeclaredCommand {
  readonly arguments: Readonly<
    Record<string, { readonly type: string; readonly optional?: boolean }>
  >;
  readonly answer: string;
  readonly failures?: readonly string[];
}

function isArgumentType(type: string): type is ArgumentType {
  return Object.hasOwn(contract.types, type);
}

/**
 * Every command of the contract in its declared order. A type the contract does not name is a
 * fault of the contract file itself, so reading it throws.
 */
export const commands: readonly CommandContract[] = Object.entries(
  contract.commands as Record<string, DeclaredCommand>,
).map(([name, declared]) => ({
  name: name as CommandName,
  arguments: Object.entries(declared.arguments).map(([argument, rule]) => {
    if (!isArgumentType(rule.type)) {
      throw new Error(
        `The contract gives "${argument}" of "${name}" the unknown type "${rule.type}".`,
      );
    }
    return { name: argument, type: rule.type, optional: rule.optional === true };
  }),
  answer: declared.answer,
  failures: declared.failures ?? [],
}));

const byName = new Map<string, CommandContract>(commands.map((command) => [command.name, command]));

/** The contract of a command, or undefined when the bridge has no command of that name. */
export function commandContract(name: string): CommandContract | undefined {
  return byName.get(name);
}

/**
 * The name a command has on the page: the bridge name in lower camel case, so `write_files` is
 * `writeFiles`.
 */
export function wrapperName(command: CommandName): string {
  return command.replace(/_([a-z])/g, (_, letter: string) => letter.toUpperCase());
}

/** A contract text with each `{field}` replaced by its value. */
export function fillText(template: string, fields: Readonly<Record<string, string>>): string {
  return template.replace(/\{(\w+)\}/g, (whole, field: string) => fields[field] ?? whole);
}

/** Whether a value has the JSON type of an argument. */
function hasType(value: unknown, type: ArgumentType): boolean {
  switch (type) {
    case 'text':
      return typeof value === 'string';
    case 'text_or_null':
      return typeof value === 'string' || value === null;
    case 'text_list':
      return Array.isArray(value) && value.every((item) => typeof item === 'string');
    case 'choice_map':
      return (
        typeof value === 'object' &&
        value !== null &&
        !Array.isArray(value) &&
        Object.values(value).every(
          (member) => member === null || ['string', 'number', 'boolean'].includes(typeof member),
        )
      );
    case 'text_map':
    case 'version_map':
      return (
        typeof value === 'object' &&
        value !== null &&
        !Array.isArray(value) &&
        Object.values(value).every(
          (member) => typeof member === 'string' || (type === 'version_map' && member === null),
        )
      );
  }
}

/**
 * Why the bridge refuses to run a call, as the text the host answers, or undefined when the
 * call passes: an unknown command, arguments that are not an object (null counts as none), a
 * missing argument or one of the wrong type, checked in the contract's order. Members the
 * contract does not name are ignored, as the host does.
 */
export function refusal(command: string, args: unknown): string | undefined {
  const declared = commandContract(command);
  const { failures, types } = contract;
  if (declared === undefined) return fillText(failures.unknown_command, { command });
  const given = args === null || args === undefined ? {} : args;
  if (typeof given !== 'object' || Array.isArray(given)) {
    return fillText(failures.arguments_not_object, { command });
  }
  for (const rule of declared.arguments) {
    if (
      !Object.hasOwn(given, rule.name) ||
      (given as Record<string, unknown>)[rule.name] === undefined
    ) {
      if (rule.optional) continue;
      return fillText(failures.missing_argument, { command, argument: rule.name });
    }
    if (!hasType((given as Record<string, unknown>)[rule.name], rule.type)) {
      return fillText(failures.wrong_type, {
        command,
        argument: rule.name,
        type: types[rule.type],
      });
    }
  }
  return undefined;
}
